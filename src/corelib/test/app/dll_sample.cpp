// A shared library for the dynamic-library tests: two entry points.
extern "C" {
int vorn_demo_entry(void) { return 42; }
int vorn_sample_data = 7;
}
