#ifndef ZIRADIZI_PACKAGES_HEAP_PAGES_H
#define ZIRADIZI_PACKAGES_HEAP_PAGES_H

// Transparent huge pages for the heap while package lists are read.
//
// A distribution's package list makes the heap grow by about a hundred
// megabytes of small objects, which the index builds then visit all over.
// Faulted in 4 KiB at a time, that memory costs a page fault per page and a
// TLB entry per page; in 2 MiB pages, one of each per 512. Most systems hand
// out huge pages only to memory that asks for them (the kernel's "madvise"
// setting), so the readers ask: every call advises the part of the heap that
// has grown since the last call (madvise MADV_HUGEPAGE). The first call also
// lets the heap grow in steps of 16 MiB and serve blocks of up to 64 MiB
// itself, so that fresh memory lies in whole advised 2 MiB ranges rather
// than in separate mappings. Where huge pages are switched off, or the
// kernel knows no such advice, nothing changes but the step size.
//
// The readers call it once per package, pools once per chunk; it is cheap
// when the heap has not grown. Thread-safe. Only the main heap (the one that
// grows by brk) is advised: lists read on other threads are served from
// their threads' own heaps, as before.
void adviseHugePagesForHeap();

#endif
