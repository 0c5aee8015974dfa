// Compiled by the widget-free check with the flags of the widget-free libraries; it must fail.
#include <QString>
#include ZANTIV_PROBE_HEADER
int main() { return QString().size(); }
