#pragma once

// Hands the heap memory that a large piece of work freed back to the system. glibc keeps freed
// memory for later allocations: after the bootstrap of a 20,000-item menu had been read and
// turned into records, 23 MiB stayed with the process. Windows' heap gives large frees back
// by itself, so there (and on any other C library) this does nothing.
void releaseFreedMemory();
