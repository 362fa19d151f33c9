// A stand-in for the application in restart tests. Copied under the name "Orvex":
//   Orvex --out=FILE [args...]   creates a session, prepares a restart twice and
//                                writes both status codes to FILE
//   (restarted copy)             waits for its parent and writes "waited <code>"
//                                and its arguments to FILE + ".restarted"

#include "runtime/session/ApplicationSession.h"

#include <fstream>
#include <string>
#include <vector>

using Orvex::Native::Runtime::ApplicationSession;
using Orvex::Native::Runtime::ApplicationSessionTables;
using Orvex::Native::Runtime::RuntimeResult;

namespace
{

std::uint32_t CodeOf(const RuntimeResult& result)
{
    return static_cast<std::uint32_t>(result.code);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::wstring> arguments;
    std::string out;
    bool restarted = false;
    for (int index = 1; index < argc; ++index)
    {
        const std::string argument(argv[index]);
        arguments.emplace_back(argument.begin(), argument.end());
        if (argument.rfind("--out=", 0) == 0)
        {
            out = argument.substr(6);
        }
        if (argument.rfind("--orvex-restart-parent-pid=", 0) == 0)
        {
            restarted = true;
        }
    }
    if (out.empty())
    {
        return 2;
    }

    if (restarted)
    {
        const std::uint32_t waited = CodeOf(ApplicationSession::WaitForRestartParent(arguments, 60000));
        const std::string partial = out + ".restarted.partial";
        {
            std::ofstream file(partial);
            file << "waited " << waited << "\n";
            for (int index = 1; index < argc; ++index)
            {
                file << argv[index] << "\n";
            }
        }
        // Renamed into place so that the test never reads half a file.
        std::rename(partial.c_str(), (out + ".restarted").c_str());
        return 0;
    }

    ApplicationSession session(arguments, ApplicationSessionTables{});
    const std::uint32_t first = CodeOf(session.PrepareApplicationRestart());
    const bool prepared = session.IsApplicationRestartPrepared();
    const std::uint32_t second = CodeOf(session.PrepareApplicationRestart());
    std::ofstream file(out);
    file << first << " " << (prepared ? 1 : 0) << " " << second << "\n";
    return 0;
}
