// The stand-in application library (data\app.so): the engine needs a library
// with the application's entry to start. The real application is built on
// Qt, which cannot be had for Windows here.
extern "C" __declspec(dllexport) int vendrova_app_main(int, const char* const*)
{
    return 0;
}
