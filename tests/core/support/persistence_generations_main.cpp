// Saves generation after generation of a small workspace into the database named by
// its only argument, printing "ready <generation>" once the start-up marker is set
// and then each generation's number after its transaction committed. Runs until it
// is killed.
#include "tests/core/persistence_generations.h"

#include <cstdio>

int main(int argc, char** argv)
{
    using namespace Orvex::Native::Core;
    namespace Generations = Orvex::Tests::Persistence::Generations;
    if (argc != 2)
    {
        return 2;
    }
    PersistenceSession session;
    RecoverySnapshot recovery;
    if (session.Open(argv[1]).Failed() || session.LoadRecovery(recovery).Failed() ||
        session.MarkStartupInProgress().Failed() || Generations::SeedOwners(session).Failed())
    {
        return 3;
    }
    int generation = Generations::StoredGeneration(session);
    if (generation < 0)
    {
        return 4;
    }
    std::printf("ready %d\n", generation);
    std::fflush(stdout);
    for (;;)
    {
        if (Generations::SaveGeneration(session, generation, generation + 1).Failed())
        {
            return 5;
        }
        ++generation;
        std::printf("%d\n", generation);
        std::fflush(stdout);
    }
}
