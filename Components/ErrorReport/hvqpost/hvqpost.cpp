// hvqpost: the stand-in report sender installed beside velloquine. It sends nothing: it records
// its arguments, one a line, in "hvqpost-report.txt" beside its temporary folder (the
// "-TEMPFILELOCATION" value), makes that folder with a "crashLog.txt" as a real sender would, and
// ends with status 0. Without a temporary folder it records nothing.

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

int main(int argc, char** argv)
{
    std::string folder;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-TEMPFILELOCATION") == 0)
            folder = argv[i + 1];
    if (folder.empty())
        return 0;
    const std::string::size_type slash = folder.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : folder.substr(0, slash);

    if (std::FILE* record = std::fopen((parent + "/hvqpost-report.txt").c_str(), "w")) {
        for (int i = 0; i < argc; ++i)
            std::fprintf(record, "%s\n", argv[i]);
        std::fclose(record);
    }
    if (::mkdir(folder.c_str(), 0700) == 0)
        if (std::FILE* log = std::fopen((folder + "/crashLog.txt").c_str(), "w")) {
            std::fputs("hvqpost: report kept, nothing sent\n", log);
            std::fclose(log);
        }
    return 0;
}
