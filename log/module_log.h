/* The module log: a log per module of the browser stack, switched on and off from outside.
 *
 * A module logs under a name of its own, at most 32 characters, none of them '|'. A list of at most
 * 20 names, each with a level, says whose lines are printed:
 *
 *   0  silent
 *   1  error lines; also the level of every module that is not in the list
 *   2  everything
 *   3 and above print as 1 does
 *
 * Lines go to standard output with one `printf` each, so lines of several threads don't mix; when
 * they leave the process is up to the buffering of standard output. They begin with a header
 *
 *   time=31/1/2026 12:0:0,timestamp=1769860800,pid=1234,tid=1240,logtype=info
 *
 * of local time (day/month/year), seconds since the epoch, process, kernel thread and level
 * ("error" for 1, "info" for 2, "unknown" for 0).
 *
 * After `vexa_log_initialize(1)` a control thread announces the list once a second to a control
 * tool on 127.0.0.1, UDP port 54321, and takes a new list or a clear command in return. The tool
 * may be absent, come late and go. Without the control thread the list is what the process makes it
 * with `insert_modules_list` and `clear_modules_list`.
 *
 * Thread: any, for every function here. Whoever logs or asks for a level takes no lock, allocates
 * nothing and sees each change of the list as a whole, or not yet. A forked child keeps the list
 * and loses the control thread; it may start one of its own.
 *
 * C and C++ may include this header.
 */
#ifndef LOG_MODULE_LOG_H_
#define LOG_MODULE_LOG_H_

#ifdef __cplusplus
extern "C" {
#endif

#pragma GCC visibility push(default)

/* What `vexa_log_print` prints. */
enum VexaModuleLogType {
  VEXA_MODULE_LOG_ENTER = 0,   /* function entered; green, level 2 */
  VEXA_MODULE_LOG_LEAVE = 1,   /* function left; green, level 2 */
  VEXA_MODULE_LOG_ERROR = 2,   /* a place where something failed; red, levels 1 and 2 */
  VEXA_MODULE_LOG_INT = 3,     /* `key` and the int that `value` points to; green, level 2 */
  VEXA_MODULE_LOG_STRING = 4,  /* `key` and the text `value`; green, level 2 */
  VEXA_MODULE_LOG_RESERVED = 5 /* accepted, prints nothing */
};

/* Unit: bytes of the list datagram and of a list with its terminator. */
enum { VEXA_MODULES_INFO_SIZE = 1025 };

/* The last datagram taken from the control tool: bytes 0 to 1023 a terminated list of names joined
 * by '|', byte 1024 the level for all of them. All zero until the first one.
 * Thread: written by the control thread alone, byte by byte without a lock; a reader loads bytes
 * atomically and may meet a list half written. Must not be written by anyone else. */
extern char g_modules_info[VEXA_MODULES_INFO_SIZE];

/* Starts the control thread for `state` 1, unless this process has one; does nothing for 0. The
 * thread blocks all signals but those of its own faults and lives as long as the process.
 * Returns 0; -1 for any other state and when no thread can be had. */
int vexa_log_initialize(int state);

/* Stops nothing. Returns 0 for `state` 0 or 1, otherwise -1. */
int vexa_log_finalize(unsigned int state);

/* Returns the level of `module` as it was set, also above 2; 1 for a module that is not in the
 * list, and for null. */
int vexa_log_getLevel(const char* module);

/* Prints one line of a fixed shape, if the module's level lets this `type` (VexaModuleLogType)
 * through. Of `file` only the part after the last '/' is shown. `key` and `value` are for
 * VEXA_MODULE_LOG_INT (`value` points to an int) and VEXA_MODULE_LOG_STRING (`value` is a
 * terminated text); the other types look at neither. Null texts and values show as "(null)".
 * A type above the enumeration prints a complaint, whatever the level; one below prints nothing. */
void vexa_log_print(int type, const char* module, const char* file, const char* function, int line,
                    const char* key, const void* value);

/* Prints a message at level 2 exactly. No line end is added. Messages are cut to 2047 characters.
 * The level is tested first: at any other level nothing is formatted.
 * Returns 0, printed or not; -1 for a null format. */
int vexa_log(const char* module, const char* file, const char* function, int line,
             const char* format, ...) __attribute__((format(printf, 5, 6)));

/* Enters the names in `list`, joined by '|', with `level`, or changes the level of those present.
 * `list` is a terminated text of any length. Empty names are skipped; one of more than 32
 * characters is skipped with a complaint on standard output.
 * A full list (20 names) refuses, at any level but 0, the next name, new or not, with a complaint,
 * and the rest of `list` with it. At level 0 a full list skips new names and changes the others.
 * Returns 0, refused names or not; -1 for null. */
int insert_modules_list(const char* list, unsigned int level);

/* Writes the names, sorted and joined by '|', into `out`, a buffer of VEXA_MODULES_INFO_SIZE
 * bytes; leaves it untouched when there are none. Returns the number of names; -1 for null. */
int get_modules_list(char* out);

/* Empties the list. Returns 0. */
int clear_modules_list(void);

#pragma GCC visibility pop

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* LOG_MODULE_LOG_H_ */
