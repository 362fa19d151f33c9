// Creates a session with every area's rows over the database it is given and writes
// what the audio area and the stages after it did to FILE:
//   audio_startup --db=PATH --out=FILE

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/session/ApplicationSession.h"

#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::wstring database;
    std::string out;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument.starts_with("--db="))
        {
            const std::string path = argument.substr(5);
            database = L"--orvex-core-db=" + std::wstring(path.begin(), path.end());
        }
        else if (argument.starts_with("--out="))
        {
            out = argument.substr(6);
        }
    }
    std::ofstream file(out);
    {
        Orvex::Native::Runtime::ApplicationSession session({database});
        const auto& outcome = session.Outcome();
        const std::string message(outcome.audioStartupMessage.begin(), outcome.audioStartupMessage.end());
        file << "core " << outcome.coreStartupFailed << "\n";
        file << "graphics " << outcome.graphicsStartupFailed << "\n";
        file << "audio " << outcome.audioStartupFailed << " " << message << "\n";
        file << "graph " << (session.AudioGraph() != nullptr) << "\n";
        file << "providers " << (session.SourceProviders() != nullptr) << " " << outcome.sourceProvidersStartupFailed
             << "\n";
        session.BeginDestroy();
    }
    return 0;
}
