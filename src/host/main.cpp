#include "host/host.h"

int main() { host_main(); }
