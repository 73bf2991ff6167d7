// A stand-in for the system's opener: writes the arguments it receives, one a line, to a new
// file in the folder named by ORVAK_RECORDED_RUNS, which appears whole once written.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

int main(int argc, char* argv[])
{
    const char* folder = std::getenv("ORVAK_RECORDED_RUNS");
    if (folder == nullptr)
        return 2;
    const std::string name = std::string(folder) + "/run." + std::to_string(std::random_device{}());
    std::FILE* file = std::fopen((name + ".part").c_str(), "wb");
    if (file == nullptr)
        return 3;
    for (int i = 1; i < argc; ++i)
        std::fprintf(file, "%s\n", argv[i]);
    if (std::fclose(file) != 0)
        return 4;
    return std::rename((name + ".part").c_str(), name.c_str()) == 0 ? 0 : 5;
}
