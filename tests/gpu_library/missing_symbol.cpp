// A library in the GPU library's place that exports neither of its entry points.
extern "C" int PartivoxUnrelatedExport() { return 7; }
