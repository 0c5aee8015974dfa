// Compiled by the include checks with one engine part's flags, or with the flags of the code
// outside the engine; it must fail because the header lies where those flags may not reach.
#include ZANTIV_PROBE_HEADER
int main() { return 0; }
