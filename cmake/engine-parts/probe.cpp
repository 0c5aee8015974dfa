// Compiled by the engine's part checks with one part's include root and flags; it must fail
// because the header lies in a folder that part may not use.
#include ZANTIV_PROBE_HEADER
int main() { return 0; }
