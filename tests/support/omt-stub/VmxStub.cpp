// A stand-in for the media transport library's codec library: the runtime loads it
// before the transport library and calls nothing in it.

extern "C" __attribute__((visibility("default"))) int VmxStub_Present()
{
    return 1;
}
