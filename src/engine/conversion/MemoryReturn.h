#pragma once
// Handing the memory a finished task leaves with the allocator back to the system, so that a
// long batch peaks near its largest task instead of carrying the remains of the earlier ones.
//
// glibc raises its threshold for mapping a block of its own each time such a block is freed
// (a picture of a few MiB, say), and from then on keeps blocks that large in the arenas of the
// threads that used them, with as much again of free room at the top of each arena that it
// neither gives back when freed nor by malloc_trim. A task's codecs and stages run on many
// threads, each with an arena, and the next task's threads come to other arenas: the remains
// add up to more than a hundred MiB over a batch.
// Any thread; both take the allocator's own locks.
namespace engine {

// Once per process, before the first task: large blocks are mapped on their own and given back
// as soon as they are freed. Later calls do nothing.
void KeepLargeBlocksApart();

// After a task: the free memory in every arena goes back to the system.
void ReturnFreedMemory();

}  // namespace engine
