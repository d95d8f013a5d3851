/* SPDX-License-Identifier: MIT */
/*
 * What a plugin host does on every scan: load the DLL, call it from
 * several threads, unload it; 2,000 times.  Nothing may be left behind:
 * the process's free TLS slots, its handles and its heap stay as they were
 * after the first cycle, and a thread's first call leaves GetLastError()
 * as the thread set it.
 */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#define CYCLES 2000
#define THREADS 8

typedef char *(*Naming)(double);

static Naming snap;
static volatile LONG wrong;

static DWORD WINAPI caller(LPVOID arg) {
    (void)arg;
    SetLastError(12345);
    const char *name = snap(441.3); /* this thread's first call */
    if (GetLastError() != 12345) InterlockedIncrement(&wrong);
    if (strcmp(name, "A4") != 0) InterlockedIncrement(&wrong);
    return 0;
}

/* How many TLS slots a DLL loaded now could still take. */
static int freeTlsSlots(void) {
    static DWORD taken[2048];
    int n = 0;
    while (n < 2048 && (taken[n] = TlsAlloc()) != TLS_OUT_OF_INDEXES) ++n;
    for (int i = 0; i < n; ++i) TlsFree(taken[i]);
    return n;
}

static SIZE_T heapInUse(void) {
    SIZE_T used = 0;
    PROCESS_HEAP_ENTRY entry;
    entry.lpData = NULL;
    HANDLE heap = GetProcessHeap();
    HeapLock(heap);
    while (HeapWalk(heap, &entry))
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) used += entry.cbData;
    HeapUnlock(heap);
    return used;
}

/* The value the next handle gets: handles take the lowest free value, so
 * leaked ones push it up (wine has no GetProcessHandleCount). */
static UINT_PTR nextHandle(void) {
    HANDLE probe = CreateEventA(NULL, FALSE, FALSE, NULL);
    const UINT_PTR value = (UINT_PTR)probe;
    CloseHandle(probe);
    return value;
}

/* A thread's first call alone: how much heap it takes. */
static SIZE_T firstCallHeap;
static DWORD WINAPI measuredCaller(LPVOID arg) {
    (void)arg;
    const SIZE_T before = heapInUse();
    snap(441.3);
    firstCallHeap = heapInUse() - before;
    return 0;
}

static int cycle(void) {
    HMODULE library = LoadLibraryA("libtunepitch.dll");
    if (library == NULL) return 0;
    FARPROC found = GetProcAddress(library, "convertApproxFreqToPitchString");
    if (found == NULL) return 0;
    memcpy(&snap, &found, sizeof snap);
    HANDLE threads[THREADS];
    for (int i = 0; i < THREADS; ++i) threads[i] = CreateThread(NULL, 0, caller, NULL, 0, NULL);
    WaitForMultipleObjects(THREADS, threads, TRUE, INFINITE);
    for (int i = 0; i < THREADS; ++i) CloseHandle(threads[i]);
    return FreeLibrary(library) != 0;
}

int main(void) {
    if (!cycle()) {
        fprintf(stderr, "cannot load libtunepitch.dll: error %lu\n", GetLastError());
        return 1;
    }
    {
        HMODULE library = LoadLibraryA("libtunepitch.dll");
        FARPROC found = GetProcAddress(library, "convertApproxFreqToPitchString");
        memcpy(&snap, &found, sizeof snap);
        HANDLE thread = CreateThread(NULL, 0, measuredCaller, NULL, 0, NULL);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        FreeLibrary(library);
        printf("a thread's first call took %lu bytes of heap\n", (unsigned long)firstCallHeap);
    }
    const int slots = freeTlsSlots();
    const UINT_PTR handles = nextHandle();
    const SIZE_T heap = heapInUse();
    for (int i = 1; i < CYCLES; ++i) {
        if (!cycle()) {
            fprintf(stderr, "cycle %d failed: error %lu\n", i, GetLastError());
            return 1;
        }
    }
    const int slotsAfter = freeTlsSlots();
    const UINT_PTR handlesAfter = nextHandle();
    const SIZE_T heapAfter = heapInUse();
    printf(
        "after %d cycles: free TLS slots %d -> %d, next handle %#lx -> %#lx, heap in use %lu -> %lu bytes, "
        "GetLastError changed or a wrong name %ld times\n",
        CYCLES, slots, slotsAfter, (unsigned long)handles, (unsigned long)handlesAfter, (unsigned long)heap,
        (unsigned long)heapAfter, wrong);
    /* The heap may move by the odd block of the loader's own; a leak per
     * cycle shows as thousands of bytes. */
    const int ok =
        firstCallHeap == 0 && slotsAfter == slots && handlesAfter <= handles && heapAfter <= heap + 4096 && wrong == 0;
    return ok ? 0 : 1;
}
