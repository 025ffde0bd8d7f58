/*
 * Evaluates 32-bit integer expressions in one left-to-right pass over a value stack and an
 * operator stack, each capped at kMaxValues or kMaxOperators entries. Evaluate first strips
 * blanks, then switches between two states. In one it expects an operand: a number token, a prefix
 * function, '(' or a leading minus. In the other it expects a binary operator or ')'. An operator
 * waits on its stack until one of lower precedence arrives; ApplyTop then pops it and combines the
 * top values. Operators are found through Table and Match, and a per-byte Index built once rejects
 * most bytes without scanning the table.
 */
#include "bookviewer/script/expression.h"

#include <cctype>
#include <cstdlib>
#include <limits>
#include <string>

namespace bv::script {

namespace {

// Bounds that LeadingNumber clamps an over-long literal to.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Wrap-around arithmetic on 32 bits without undefined behaviour.
std::int32_t Wrap(std::int64_t v) {
    // The unsigned conversions keep the low 32 bits, so a 64-bit result is reduced modulo 2^32:
    // Wrap(2147483648) gives -2147483648 and Wrap(4294967297) gives 1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Table entries indexed by code, and which bytes can start a spelling, so
// that the scanner does not walk the whole table at every byte.
struct Index {
    // byCode keeps the first table entry for each code. starts marks the first byte of every
    // spelling, so '<' is set once for "<=", "<>" and "<", and only the lowercase 'a', 's' and 'r'
    // open the function names.
    const OperatorEntry* byCode[256] = {};
    bool starts[256] = {};
    Index() {
        for (const auto& e : ExpressionEvaluator::Table()) {
            const auto c = static_cast<unsigned char>(e.code);
            if (!byCode[c]) byCode[c] = &e;
            starts[static_cast<unsigned char>(e.spelling[0])] = true;
        }
    }
};

const Index& TheIndex() {
    // Built on first use; a function-local static is initialised once, even when the first calls
    // arrive at the same time.
    static const Index index;
    return index;
}

const OperatorEntry* Find(char code) {
    // Null for any byte that is not an operator code. ApplyTop reports that as a syntax error, and
    // Evaluate's popping loop treats it as a stop.
    return TheIndex().byCode[static_cast<unsigned char>(code)];
}

// The leading decimal integer of a token: optional sign, digits (clamped to
// 32 bits). Without digits: 0 when the token holds a '0' anywhere, else failure.
bool LeadingNumber(std::string_view tok, std::int32_t& out) {
    std::size_t i = 0;
    bool neg = false;
    if (i < tok.size() && (tok[i] == '-' || tok[i] == '+')) neg = tok[i++] == '-';
    if (i >= tok.size() || !IsDigit(tok[i])) {
        if (tok.find('0') != std::string_view::npos) {
            out = 0;
            return true;
        }
        return false;
    }
    std::int64_t v = 0;
    // Reading stops at the first non-digit, so "12abc" gives 12 and "1.5" gives 1.
    for (; i < tok.size() && IsDigit(tok[i]); ++i) {
        v = v * 10 + (tok[i] - '0');
        // Saturating at kMax + 1 rather than at kMax lets "-2147483648" reach kMin exactly after
        // negation, while "2147483648" is clamped back to kMax below. It also keeps v from
        // overflowing on a very long run of digits.
        if (v > std::int64_t(kMax) + 1) v = std::int64_t(kMax) + 1;  // saturate early
    }
    if (neg) v = -v;
    if (v > kMax) v = kMax;
    if (v < kMin) v = kMin;
    out = static_cast<std::int32_t>(v);
    return true;
}

}  // namespace

// Order matters: "<=", ">=" and "<>" come before "<" and ">" because Match returns the first
// spelling that fits. '(' has precedence 0, so no binary operator pops past it.
const std::vector<OperatorEntry>& ExpressionEvaluator::Table() {
    static const std::vector<OperatorEntry> table = {
        {'L', "<=", 3, 2},  {'G', ">=", 3, 2},  {'X', "<>", 3, 2},  {'(', "(", 0, 0},
        {')', ")", 7, 0},   {'+', "+", 4, 2},   {'-', "-", 4, 2},   {'*', "*", 5, 2},
        {'/', "/", 5, 2},   {'\\', "\\", 5, 2}, {'<', "<", 3, 2},   {'>', ">", 3, 2},
        {'=', "=", 3, 2},   {'&', "&", 2, 2},   {'|', "|", 1, 2},   {'!', "!", 6, 1},
        {'A', "abs", 6, 1}, {'S', "sgn", 6, 1}, {'R', "rnd", 6, 1},
    };
    return table;
}

// Spellings are compared byte for byte, so "ABS" does not match. "<=5" at position 0 yields the
// 'L' entry, not '<'. A spelling longer than the rest of the text is cut short by substr and so
// cannot compare equal.
const OperatorEntry* ExpressionEvaluator::Match(std::string_view text, std::size_t pos) {
    if (pos >= text.size() || !TheIndex().starts[static_cast<unsigned char>(text[pos])])
        return nullptr;
    const std::string_view rest = text.substr(pos);
    for (const auto& e : Table())
        if (rest.substr(0, e.spelling.size()) == e.spelling) return &e;
    return nullptr;
}

// The stacks are reserved to their caps, so pushes within the limits never reallocate.
ExpressionEvaluator::ExpressionEvaluator() : draw15([] { return std::rand() & 0x7FFF; }) {
    values_.reserve(kMaxValues);
    operators_.reserve(kMaxOperators);
}

std::int32_t ExpressionEvaluator::RandomUpTo(std::int32_t bound) {
    // Masking again trims a replaced draw15 that returns more than 15 bits.
    const std::uint32_t a = static_cast<std::uint32_t>(draw15()) & 0x7FFF;
    const std::uint32_t b = static_cast<std::uint32_t>(draw15()) & 0x7FFF;
    const std::uint32_t c = static_cast<std::uint32_t>(draw15()) & 0x7FFF;
    // a fills bits 0 to 14 and b fills bits 15 to 29. c times 2^30 wraps in 32 bits, so only c's
    // low two bits reach bits 30 and 31. The signed reading may be negative; its 64-bit magnitude
    // modulo bound + 1 lands in 0..bound. For example, a = 5, b = c = 0 and bound 3 give 5 % 4 =
    // 1.
    const std::int32_t sum = static_cast<std::int32_t>(a + b * 32768u + c * (1u << 30));
    std::int64_t v = sum;
    if (v < 0) v = -v;  // also fine for the most negative value in 64 bits
    // bound + 1 is computed in 64 bits, so a bound of kMax does not overflow.
    return static_cast<std::int32_t>(v % (std::int64_t(bound) + 1));
}

int ExpressionEvaluator::PushValue(std::int32_t v) {
    // A 257th value fails the whole evaluation; nothing is pushed.
    if (values_.size() >= kMaxValues) return kEvalSyntax;
    values_.push_back(v);
    return kEvalOk;
}

int ExpressionEvaluator::PushOperator(char code) {
    if (operators_.size() >= kMaxOperators) return kEvalSyntax;
    operators_.push_back(code);
    // openParens_ counts every '(' pushed. This lets Evaluate reject a ')' with no open '(' before
    // it pops anything.
    if (code == '(') ++openParens_;
    return kEvalOk;
}

int ExpressionEvaluator::ApplyTop() {
    // Callers check that operators_ is not empty before calling.
    const char code = operators_.back();
    operators_.pop_back();
    // A '(' reached here is dropped without touching the values. An unclosed '(' left at the end
    // of Evaluate is therefore ignored: "(1+2" yields 3.
    if (code == '(') return kEvalOk;
    const OperatorEntry* e = Find(code);
    // A code with no table entry or with arity 0 is a syntax error; the arity-0 case is a ')'
    // pushed in operand position.
    if (!e || e->arity == 0) return kEvalSyntax;
    if (values_.size() < static_cast<std::size_t>(e->arity)) return kEvalSyntax;
    if (e->arity == 1) {
        const std::int32_t x = values_.back();
        std::int32_t r = 0;
        switch (code) {
            case '!':
                r = x == 0 ? 1 : 0;
                break;
            case 'A':
                // abs of -2147483648 wraps back to -2147483648.
                r = x < 0 ? Wrap(-std::int64_t(x)) : x;
                break;
            case 'S':
                // sgn of 0 is 1, since only negative values map to -1.
                r = x < 0 ? -1 : 1;
                break;
            case 'R':
                // rnd with a bound of 0 or less fails with kEvalRandomRange instead of drawing.
                if (x <= 0) return kEvalRandomRange;
                r = RandomUpTo(x);
                break;
            default:
                return kEvalSyntax;
        }
        values_.back() = r;
        return kEvalOk;
    }
    // Operands are widened to 64 bits, so sum, difference and product are exact before Wrap
    // reduces them. For example, 65536 * 65536 wraps to 0.
    const std::int64_t right = values_.back();
    values_.pop_back();
    const std::int64_t left = values_.back();
    std::int32_t r = 0;
    switch (code) {
        case '+':
            r = Wrap(left + right);
            break;
        case '-':
            r = Wrap(left - right);
            break;
        case '*':
            r = Wrap(left * right);
            break;
        case '/':
            if (right == 0) return kEvalDivZero;
            r = Wrap(left / right);  // in 64 bits, so the most negative / -1 wraps
            break;
        case '\\':
            if (right == 0) return kEvalRemZero;
            r = Wrap(left % right);
            break;
        case '<':
            // Comparisons and the logical operators yield 1 or 0, and any nonzero operand counts
            // as true.
            r = left < right;
            break;
        case '>':
            r = left > right;
            break;
        case 'L':
            r = left <= right;
            break;
        case 'G':
            r = left >= right;
            break;
        case '=':
            r = left == right;
            break;
        case 'X':
            r = left != right;
            break;
        case '&':
            r = (left != 0 && right != 0);
            break;
        case '|':
            r = (left != 0 || right != 0);
            break;
        default:
            return kEvalSyntax;
    }
    values_.back() = r;
    return kEvalOk;
}

int ExpressionEvaluator::Evaluate(std::string_view input, std::int32_t& result) {
    values_.clear();
    operators_.clear();
    openParens_ = 0;

    // All whitespace is removed first, so "1 2" reads as the single number 12 and "r n d 5" reads
    // as "rnd5".
    std::string s;
    s.reserve(input.size());
    for (char c : input)
        if (!std::isspace(static_cast<unsigned char>(c))) s.push_back(c);

    bool expectOperand = true;
    std::size_t pos = 0;
    const std::size_t n = s.size();
    while (pos < n) {
        if (expectOperand) {
            const OperatorEntry* m = Match(s, pos);
            // In operand position, a '-' directly before a digit or '.' belongs to the number, so
            // "-5" is one token. Otherwise it is a unary minus.
            const bool numberMinus =
                m && m->code == '-' && pos + 1 < n && (IsDigit(s[pos + 1]) || s[pos + 1] == '.');
            if (m && !numberMinus) {
                // Unary minus is pushed as the value 0 followed by a binary '-', so "-(3)"
                // computes 0 - 3. Prefix functions and '(' are pushed without popping anything,
                // and the scanner stays in operand position.
                if (m->code == '-')
                    if (int rc = PushValue(0)) return rc;
                if (int rc = PushOperator(m->code)) return rc;
                pos += m->spelling.size();
                continue;
            }
            std::size_t i = pos + (numberMinus ? 1 : 0);
            // The operand token runs up to the next operator spelling. A '-' right after 'E' stays
            // inside it, so "1E-5" is one token whose value is 1.
            while (i < n) {
                const OperatorEntry* at = Match(s, i);
                if (!at) {
                    ++i;
                    continue;
                }
                if (at->code == '-' && i > pos && s[i - 1] == 'E') {
                    ++i;
                    continue;
                }
                break;
            }
            const std::string_view tok = std::string_view(s).substr(pos, i - pos);
            if (tok.size() > kMaxToken) return kEvalSyntax;
            pos = i;
            // Only a token that is exactly "R" counts. "R5" fails, because it has neither a
            // leading digit nor a '0'.
            if (tok == "R") {  // the short form of the random function
                if (int rc = PushOperator('R')) return rc;
                continue;
            }
            std::int32_t v = 0;
            if (!LeadingNumber(tok, v)) return kEvalSyntax;
            if (int rc = PushValue(v)) return rc;
            expectOperand = false;
            continue;
        }
        const OperatorEntry* m = Match(s, pos);
        if (!m) return kEvalSyntax;
        pos += m->spelling.size();
        // ')' applies operators down to and including the nearest '(' and then stays in operator
        // position, so "(2+3)*4" gives 20.
        if (m->code == ')') {
            if (openParens_ == 0) return kEvalSyntax;
            --openParens_;
            for (;;) {
                if (operators_.empty()) return kEvalSyntax;
                const bool opening = operators_.back() == '(';
                if (int rc = ApplyTop()) return rc;
                if (opening) break;
            }
            continue;
        }
        // Operators of equal or higher precedence are applied first, which gives left
        // associativity: "8-3-2" is (8-3)-2 = 3. In "2+3*4" the '+' waits on the stack and the
        // result is 14. The loop stops at a '(', whose precedence is 0.
        while (!operators_.empty()) {
            const OperatorEntry* top = Find(operators_.back());
            if (!top || top->precedence < m->precedence) break;
            if (int rc = ApplyTop()) return rc;
        }
        if (int rc = PushOperator(m->code)) return rc;
        expectOperand = true;
    }
    while (!operators_.empty())
        if (int rc = ApplyTop()) return rc;
    // Empty input leaves no value on the stack and fails here.
    if (values_.size() != 1) return kEvalSyntax;
    result = values_.back();
    return kEvalOk;
}

// Code 0 and unknown codes both get the general message.
const char* EvalMessage(int code) {
    switch (code) {
        case kEvalSyntax:
            return "Syntax error in expression.";
        case kEvalDivZero:
            return "Division by zero.";
        case kEvalRemZero:
            return "Remainder of a division by zero.";
        case kEvalRandomRange:
            return "The range of a random number must be positive.";
        default:
            return "The expression cannot be evaluated.";
    }
}

}  // namespace bv::script
