// The library allocates nothing once a thread has made its first call.
// The allocator is interposed: this executable defines malloc and its
// relatives, which the dynamic linker binds every library to, and counts
// the calls made while counting is on.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>

// glibc's own allocator entry points, which the interposed functions call.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void __libc_free(void *);
void *__libc_memalign(std::size_t, std::size_t);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace {

std::atomic<bool> counting{false};
void *volatile escaped;  // keeps the compiler from eliding the allocations below
std::atomic<long> allocatorCalls{0};

void *noted(void *p) {
    if (counting.load(std::memory_order_relaxed)) allocatorCalls.fetch_add(1, std::memory_order_relaxed);
    return p;
}

}  // namespace

extern "C" {
void *malloc(std::size_t n) { return noted(__libc_malloc(n)); }
void *calloc(std::size_t n, std::size_t size) { return noted(__libc_calloc(n, size)); }
void *realloc(void *p, std::size_t n) { return noted(__libc_realloc(p, n)); }
void free(void *p) {
    if (p != nullptr) noted(p);
    __libc_free(p);
}
void *aligned_alloc(std::size_t alignment, std::size_t n) { return noted(__libc_memalign(alignment, n)); }
void *memalign(std::size_t alignment, std::size_t n) { return noted(__libc_memalign(alignment, n)); }
int posix_memalign(void **out, std::size_t alignment, std::size_t n) {
    *out = noted(__libc_memalign(alignment, n));
    return *out != nullptr ? 0 : ENOMEM;
}
}

namespace {

void *open(const char *name) {
    void *library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(library, nullptr) << dlerror();
    return library;
}

template <typename F>
F resolve(void *library, const char *name) {
    F f = nullptr;
    *reinterpret_cast<void **>(&f) = dlsym(library, name);
    EXPECT_NE(f, nullptr) << name;
    return f;
}

// Runs `work` on several threads, each warmed up by `warmUp` first, and
// counts the allocator calls made during the work alone.  The threads exit
// only after counting stops: an exiting thread frees its thread-local
// storage.
template <typename WarmUp, typename Work>
long allocatorCallsDuring(int threads, WarmUp warmUp, Work work) {
    std::latch ready(threads), go(1), done(threads), release(1);
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            warmUp();
            ready.count_down();
            go.wait();
            work(t);
            done.count_down();
            release.wait();
        });
    ready.wait();
    allocatorCalls = 0;
    counting = true;
    go.count_down();
    done.wait();
    counting = false;
    release.count_down();
    for (auto &thread : pool) thread.join();
    return allocatorCalls.load();
}

// The counting itself must see allocations: by this executable, by the C++
// runtime and by a library loaded at run time.
TEST(NoAllocation, TheCountSeesAllocations) {
    void *leaky = open(LEAKY_LIBRARY);
    ASSERT_NE(leaky, nullptr);
    const auto leakyLength = resolve<unsigned long (*)(const char *)>(leaky, "leakyLength");
    ASSERT_NE(leakyLength, nullptr);
    const std::string longText(100, 'x');
    EXPECT_GT(allocatorCallsDuring(
                  4, [] {}, [&](int) { EXPECT_EQ(leakyLength(longText.c_str()), 100u); }),
              0);
    EXPECT_GT(allocatorCallsDuring(
                  4, [] {},
                  [](int) {
                      auto *v = new std::vector<int>(10);
                      escaped = v;
                      delete v;
                  }),
              0);
    EXPECT_GT(allocatorCallsDuring(
                  4, [] {},
                  [](int) {
                      escaped = malloc(1);
                      free(escaped);
                  }),
              0);
    dlclose(leaky);
}

TEST(NoAllocation, EveryFunctionOnEveryThread) {
    void *library = open("libtunepitch.so.1");
    ASSERT_NE(library, nullptr);
    const auto version = resolve<float (*)()>(library, "getTunerBundleVersionNumber");
    const auto nameFreq = resolve<double (*)(char *)>(library, "convertPitchStringToFreq");
    const auto pitchFreq = resolve<double (*)(char, char, int)>(library, "convertPitchToFreq");
    const auto snapFreq = resolve<double (*)(double)>(library, "convertApproxFreqToPitchFreq");
    const auto snapName = resolve<char *(*)(double)>(library, "convertApproxFreqToPitchString");
    const auto nameMidi = resolve<int (*)(char *)>(library, "convertPitchStringToMidiNote");
    const auto pitchMidi = resolve<int (*)(char, char, int)>(library, "convertPitchToMidiNote");
    const auto midiName = resolve<char *(*)(int)>(library, "convertMidiNoteToPitchString");
    const auto midiMidiName = resolve<char *(*)(int)>(library, "convertMidiNoteToMidiPitchString");
    const auto toMidiPitch = resolve<char *(*)(char, char, int)>(library, "convertPitchToMidiPitch");
    const auto toPitch = resolve<char *(*)(char, char, int)>(library, "convertMidiPitchToPitch");
    const auto nameToMidiPitch = resolve<char *(*)(char *)>(library, "convertPitchStringToMidiPitchString");
    const auto letterField = resolve<char (*)(char *)>(library, "pitchClassFromPitchString");
    const auto modifierField = resolve<char (*)(char *)>(library, "modifierFromPitchString");
    const auto octaveField = resolve<int (*)(char *)>(library, "octaveFromPitchString");
    ASSERT_NE(octaveField, nullptr);

    // The dynamic loader allocates a thread's block of the library's
    // thread-local storage on its first use: one call of a naming function.
    const auto warmUp = [&] { midiName(60); };
    std::atomic<long> checksum{0};
    const auto work = [&](int t) {
        char name[] = "A#4";
        long sum = 0;
        for (int i = 0; i < 20000; ++i) {
            const int n = (i + t) % 300 - 20;
            name[2] = static_cast<char>('0' + i % 10);
            sum += static_cast<long>(version()) + static_cast<long>(nameFreq(name)) +
                   static_cast<long>(pitchFreq('C', '#', n % 12)) + static_cast<long>(snapFreq(20.0 * n)) +
                   snapName(1e300 / (i + 1))[0] + nameMidi(name) + pitchMidi('B', 'b', n) + midiName(n)[0] +
                   midiMidiName(n * 1000)[0] + toMidiPitch('g', 0, n)[0] + toPitch('E', 'b', n)[0] +
                   nameToMidiPitch(name)[0] + letterField(name) + modifierField(name) + octaveField(name);
        }
        checksum += sum;
    };
    EXPECT_EQ(allocatorCallsDuring(8, warmUp, work), 0);
    EXPECT_NE(checksum.load(), 0);  // the calls were made
    dlclose(library);
}

}  // namespace
