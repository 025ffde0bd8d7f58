/* BookViewer plug-in interface (C ABI).
 *
 * A plug-in is a shared object shipped among a book's pages whose file name
 * ends in ".bvplugin". The viewer loads every such file from the top level
 * of the extraction folder at start-up, calls bvp_initialise once, and
 * bvp_unload once before it unloads the library at exit.
 *
 * Every entry point takes the same three leading arguments:
 *   reserved  always 0;
 *   callback  a host function with no arguments that does nothing and returns 0;
 *   window    the viewer's main window handle (NULL before the window exists).
 *
 * Required entry points: bvp_query, bvp_initialise, bvp_unload, bvp_reserved1,
 * bvp_reserved2, bvp_reserved3 (the last three must exist; the viewer never
 * calls them). A library lacking one of them is reported and unloaded.
 * Optional: bvp_begin, bvp_end, bvp_name, bvp_command, bvp_variable_name,
 * bvp_value_length, bvp_value.
 *
 * Commands: a script command "NAME.Function(args)" where NAME is the
 * plug-in's name (from bvp_name) in upper case goes to bvp_command with
 * "Function". Variables: a reference "[name.Variable]" with the plug-in's
 * name in lower case is replaced by the plug-in's value of "Variable".
 */
#ifndef BOOKVIEWER_SCRIPT_PLUGIN_API_H
#define BOOKVIEWER_SCRIPT_PLUGIN_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The host callback passed to every entry point: does nothing, returns 0. */
typedef int (*bvp_callback)(void);

/* Kinds of a command argument record. */
#define BVP_ARG_NONE 0   /* no argument at this position (all fields zero) */
#define BVP_ARG_NUMBER 1 /* number holds the value */
#define BVP_ARG_TEXT 2   /* text points to a zero-terminated text */

/* One argument of a plug-in command. */
typedef struct bvp_arg {
    int32_t kind;     /* BVP_ARG_NONE, BVP_ARG_NUMBER or BVP_ARG_TEXT */
    const char* text; /* the text for BVP_ARG_TEXT, else NULL */
    int32_t number;   /* the number for BVP_ARG_NUMBER, else 0 */
} bvp_arg;

/* Sizes of the buffers the viewer passes. */
#define BVP_NAME_BUFFER 256    /* bvp_name and bvp_variable_name buffers */
#define BVP_RESULT_BUFFER 8196 /* bvp_command result buffer */

/* Result codes of bvp_command, stored as the first int32_t of the result
 * buffer; a zero-terminated message text follows it. */
#define BVP_OK 0               /* success */
#define BVP_UNKNOWN_FUNCTION 1 /* the plug-in has no such function */
#define BVP_WRONG_COUNT 2      /* wrong number of arguments */
#define BVP_FAILED 3           /* the function failed */
#define BVP_OWN_MESSAGE 32767  /* failure; the message text follows the code */
/* Any other value n: argument n (1-based) is invalid. */

/* Answers non-zero when the plug-in wants bvp_begin and bvp_end calls.
 * The viewer passes 4, 1, 1 as a, b, c. */
typedef int32_t (*bvp_query_fn)(int32_t reserved, bvp_callback callback, void* window, int32_t a,
                                int32_t b, int32_t c);
/* bvp_initialise, bvp_unload, bvp_begin, bvp_end, bvp_reserved1..3. */
typedef int32_t (*bvp_plain_fn)(int32_t reserved, bvp_callback callback, void* window);
/* bvp_name: writes the plug-in's name (zero-terminated) into a 256-byte buffer. */
typedef int32_t (*bvp_name_fn)(int32_t reserved, bvp_callback callback, void* window, char* name);
/* bvp_command: runs function with argc arguments (ten records, unused ones
 * zero); may set *flag (zeroed before, not acted upon); writes the result
 * code and message into the zero-filled 8196-byte result buffer. */
typedef int32_t (*bvp_command_fn)(int32_t reserved, bvp_callback callback, void* window,
                                  const char* function, int32_t argc, const bvp_arg* a1,
                                  const bvp_arg* a2, const bvp_arg* a3, const bvp_arg* a4,
                                  const bvp_arg* a5, const bvp_arg* a6, const bvp_arg* a7,
                                  const bvp_arg* a8, const bvp_arg* a9, const bvp_arg* a10,
                                  int32_t* flag, char* result);
/* bvp_variable_name: with first 1, then 0 on later calls, writes the next
 * variable name into a 256-byte buffer and answers non-zero; 0 when no more. */
typedef int32_t (*bvp_variable_name_fn)(int32_t reserved, bvp_callback callback, void* window,
                                        int32_t first, char* name);
/* bvp_value_length: stores the length in bytes of the variable's value. */
typedef int32_t (*bvp_value_length_fn)(int32_t reserved, bvp_callback callback, void* window,
                                       const char* name, int32_t* length);
/* bvp_value: writes the value into a buffer of length + 1 bytes. */
typedef int32_t (*bvp_value_fn)(int32_t reserved, bvp_callback callback, void* window,
                                const char* name, char* value);

#ifdef __cplusplus
}
#endif

#endif /* BOOKVIEWER_SCRIPT_PLUGIN_API_H */
