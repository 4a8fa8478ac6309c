// Switches of the data library for its tests and benchmarks only. The
// programs never set them, and the header is not installed: a user of the
// library sees only its interface.
#pragma once

// Makes tns_read convert times with tns_time_ref instead of its fast path
// tns_time, so that the tests and the benchmark can compare the two.
extern bool tns_reftimes;
