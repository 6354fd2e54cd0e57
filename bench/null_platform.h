// The switch of the benchmarks' platform.
#ifndef BENCH_NULL_PLATFORM_H_
#define BENCH_NULL_PLATFORM_H_

// What the configuration key "browser_media_log_level" returns; negative: absent.
void null_platform_set_media_log_level(int level);

#endif  // BENCH_NULL_PLATFORM_H_
