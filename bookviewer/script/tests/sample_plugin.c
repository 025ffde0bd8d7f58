/* A sample plug-in for the plug-in host tests, built in three variants:
 * SAMPLE_FULL     every entry point; name "Demo"; Query answers 1.
 * SAMPLE_MISSING  lacks bvp_reserved3, so the viewer must refuse it.
 * SAMPLE_NOBEGIN  Query answers 1 but there is no Begin, End or Name.
 *
 * Commands of the full variant (DEMO.<function>):
 *   Count()            adds one to Counter
 *   Store(text)        Last := text; needs exactly one text argument
 *   Args(...)          Args := a description of the argument records
 *   Check(a, b, c, d)  fails with "argument 4 is invalid" unless d is a number
 *   Fail()             result code 3
 *   Own()              result code 32767 with its own message
 *   anything else      result code 1
 * Variables: Counter, Last, Args, Begins, Ends, Nothing (empty value), Huge (a
 * value of 20,000,000 bytes, longer than the viewer accepts). */
#include <stdio.h>
#include <string.h>

#include "bookviewer/script/plugin_api.h"

#define EXPORT __attribute__((visibility("default")))

static int counter, begins, ends, initialised, unloaded;
static char last[256];
static char args[512];

static void Result(char* result, int32_t code, const char* message) {
    memcpy(result, &code, sizeof code);
    if (message) snprintf(result + sizeof code, BVP_RESULT_BUFFER - sizeof code, "%s", message);
}

EXPORT int32_t bvp_query(int32_t reserved, bvp_callback cb, void* window, int32_t a, int32_t b,
                         int32_t c) {
    (void)reserved;
    (void)window;
    if (cb() != 0) return 0;
    return a == 4 && b == 1 && c == 1 ? 1 : 0;
}
EXPORT int32_t bvp_initialise(int32_t r, bvp_callback cb, void* w) {
    (void)r, (void)cb, (void)w;
    ++initialised;
    return 0;
}
EXPORT int32_t bvp_unload(int32_t r, bvp_callback cb, void* w) {
    (void)r, (void)cb, (void)w;
    ++unloaded;
    return 0;
}
EXPORT int32_t bvp_reserved1(int32_t r, bvp_callback cb, void* w) {
    return (void)r, (void)cb, (void)w, 0;
}
EXPORT int32_t bvp_reserved2(int32_t r, bvp_callback cb, void* w) {
    return (void)r, (void)cb, (void)w, 0;
}
#ifndef SAMPLE_MISSING
EXPORT int32_t bvp_reserved3(int32_t r, bvp_callback cb, void* w) {
    return (void)r, (void)cb, (void)w, 0;
}
#endif

#ifdef SAMPLE_FULL
EXPORT int32_t bvp_begin(int32_t r, bvp_callback cb, void* w) {
    (void)r, (void)cb, (void)w;
    ++begins;
    return 0;
}
EXPORT int32_t bvp_end(int32_t r, bvp_callback cb, void* w) {
    (void)r, (void)cb, (void)w;
    ++ends;
    return 0;
}
EXPORT int32_t bvp_name(int32_t r, bvp_callback cb, void* w, char* name) {
    (void)r, (void)cb, (void)w;
    strcpy(name, "Demo");
    return 0;
}

EXPORT int32_t bvp_command(int32_t r, bvp_callback cb, void* w, const char* function, int32_t argc,
                           const bvp_arg* a1, const bvp_arg* a2, const bvp_arg* a3,
                           const bvp_arg* a4, const bvp_arg* a5, const bvp_arg* a6,
                           const bvp_arg* a7, const bvp_arg* a8, const bvp_arg* a9,
                           const bvp_arg* a10, int32_t* flag, char* result) {
    const bvp_arg* a[10] = {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10};
    (void)r, (void)cb, (void)w;
    if (*flag != 0 || result[0] != 0) {
        Result(result, BVP_OWN_MESSAGE, "flag or result buffer not zeroed");
        return 0;
    }
    *flag = 1;
    if (strcmp(function, "Count") == 0) {
        ++counter;
        Result(result, BVP_OK, NULL);
    } else if (strcmp(function, "Store") == 0) {
        if (argc != 1) {
            Result(result, BVP_WRONG_COUNT, NULL);
        } else if (a[0]->kind != BVP_ARG_TEXT) {
            Result(result, BVP_OWN_MESSAGE, "Store needs a text");
        } else {
            snprintf(last, sizeof last, "%s", a[0]->text);
            Result(result, BVP_OK, NULL);
        }
    } else if (strcmp(function, "Args") == 0) {
        int i, zero = 1;
        size_t n = (size_t)snprintf(args, sizeof args, "%d:", (int)argc);
        for (i = 0; i < argc && i < 10; ++i) {
            if (a[i]->kind == BVP_ARG_NUMBER)
                n += (size_t)snprintf(args + n, sizeof args - n, "N%d,", (int)a[i]->number);
            else
                n += (size_t)snprintf(args + n, sizeof args - n, "T%s,", a[i]->text);
        }
        for (; i < 10; ++i)
            if (a[i]->kind != 0 || a[i]->text != NULL || a[i]->number != 0) zero = 0;
        snprintf(args + n, sizeof args - n, "%s", zero ? "rest-zero" : "rest-not-zero");
        Result(result, BVP_OK, NULL);
    } else if (strcmp(function, "Check") == 0) {
        if (argc != 4)
            Result(result, BVP_WRONG_COUNT, NULL);
        else
            Result(result, a[3]->kind == BVP_ARG_NUMBER ? BVP_OK : 4, NULL);
    } else if (strcmp(function, "Fail") == 0) {
        Result(result, BVP_FAILED, NULL);
    } else if (strcmp(function, "Own") == 0) {
        Result(result, BVP_OWN_MESSAGE, "Demo says no.");
    } else {
        Result(result, BVP_UNKNOWN_FUNCTION, NULL);
    }
    return 0;
}

static const char* const kNames[] = {"Counter", "Last",    "Args", "Begins",
                                     "Ends",    "Nothing", "Huge"};
#define HUGE_LENGTH 20000000
static int nextName;

static void Value(const char* name, char* out, size_t size) {
    if (strcmp(name, "Counter") == 0)
        snprintf(out, size, "%d", counter);
    else if (strcmp(name, "Last") == 0)
        snprintf(out, size, "%s", last);
    else if (strcmp(name, "Args") == 0)
        snprintf(out, size, "%s", args);
    else if (strcmp(name, "Begins") == 0)
        snprintf(out, size, "%d", begins);
    else if (strcmp(name, "Ends") == 0)
        snprintf(out, size, "%d", ends);
    else if (size)
        out[0] = 0;
}

EXPORT int32_t bvp_variable_name(int32_t r, bvp_callback cb, void* w, int32_t first, char* name) {
    (void)r, (void)cb, (void)w;
    if (first) nextName = 0;
    if (nextName >= (int)(sizeof kNames / sizeof kNames[0])) return 0;
    strcpy(name, kNames[nextName++]);
    return 1;
}
EXPORT int32_t bvp_value_length(int32_t r, bvp_callback cb, void* w, const char* name,
                                int32_t* length) {
    char buffer[600];
    (void)r, (void)cb, (void)w;
    if (strcmp(name, "Huge") == 0) {
        *length = HUGE_LENGTH;
        return 0;
    }
    Value(name, buffer, sizeof buffer);
    *length = (int32_t)strlen(buffer);
    return 0;
}
EXPORT int32_t bvp_value(int32_t r, bvp_callback cb, void* w, const char* name, char* value) {
    char buffer[600];
    (void)r, (void)cb, (void)w;
    if (strcmp(name, "Huge") == 0) { /* as a plug-in may: trusts the length it gave */
        memset(value, 'h', HUGE_LENGTH);
        value[HUGE_LENGTH] = 0;
        return 0;
    }
    Value(name, buffer, sizeof buffer);
    strcpy(value, buffer);
    return 0;
}
#endif
