// Compiled by the engine-layer tests (LayerProbes.cmake), once per case, with one layer's flags
// and include path and one header to include.

#include VOREL_PROBE_HEADER
