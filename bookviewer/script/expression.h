#pragma once
// The integer expression evaluator of the command language: 32-bit signed
// values, binary operators with precedences, prefix functions, parentheses.
//
// Operators (highest precedence first):
//   6  prefix  !  abs  sgn  rnd   (logical not, absolute value, sign, random 0..n)
//   5  binary  *  /  \            (product, quotient toward zero, remainder)
//   4  binary  +  -
//   3  binary  <  >  <=  >=  =  <>
//   2  binary  &                  (logical and)
//   1  binary  |                  (logical or)
//   0  (       and ) closes it
// A lone "R" where an operand is expected is the random function too.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace bv::script {

// Result codes of Evaluate.
enum EvalCode : int {
    kEvalOk = 0,            // success
    kEvalSyntax = -1,       // malformed expression or a stack/token overflow
    kEvalDivZero = -2,      // division by zero
    kEvalRemZero = -3,      // remainder by zero
    kEvalRandomRange = -4,  // random bound not positive
};

// One entry of the operator table.
struct OperatorEntry {
    char code;                  // one-byte operator code
    std::string_view spelling;  // how it is written
    int precedence;             // binding strength; 0 only for "("
    int arity;                  // 2 binary, 1 prefix, 0 parenthesis
};

// Evaluates integer expressions; one evaluation at a time per object.
class ExpressionEvaluator {
  public:
    static constexpr std::size_t kMaxToken = 256;      // longest operand token
    static constexpr std::size_t kMaxValues = 256;     // value stack capacity
    static constexpr std::size_t kMaxOperators = 256;  // operator stack capacity

    // Makes an evaluator whose random function uses the C library's rand().
    ExpressionEvaluator();

    // Evaluates text; on kEvalOk stores the value in result. Returns an EvalCode.
    int Evaluate(std::string_view text, std::int32_t& result);

    // The operator table in lookup order (longer spellings before their prefixes).
    static const std::vector<OperatorEntry>& Table();

    // The first table entry whose spelling starts text at pos, or null.
    static const OperatorEntry* Match(std::string_view text, std::size_t pos);

    // The random value from 0 to bound (bound > 0) built from three 15-bit draws.
    std::int32_t RandomUpTo(std::int32_t bound);

    // Source of 15-bit random draws; by default std::rand() & 0x7FFF, never reseeded.
    std::function<int()> draw15;

  private:
    int ApplyTop();
    int PushValue(std::int32_t v);
    int PushOperator(char code);

    std::vector<std::int32_t> values_;
    std::vector<char> operators_;
    int openParens_ = 0;
};

// The message for an EvalCode (a general message for unknown codes).
const char* EvalMessage(int code);

}  // namespace bv::script
