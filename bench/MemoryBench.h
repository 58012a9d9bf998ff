#pragma once

namespace vorel::bench
{

/** Heap and resident memory per instance of the processor, created and prepared at a range of
    announced maximum block sizes and oversampling factors, and the time to prepare and destroy
    many instances at once; `instances` processors per row. */
int runMemoryBench (int instances);

} // namespace vorel::bench
