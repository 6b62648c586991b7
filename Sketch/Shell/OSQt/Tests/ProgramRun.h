#pragma once
// Runs the program velloquine as a child through the shell, in a folder of the test, with no
// display variables and no platform chosen; its user data, caches and Qt's runtime folder inside
// that folder (".data", ".cache", ".run"). prefix: shell words run first (limits, traps).

#include "awTestChildProcess.h"
#include "awTestFiles.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

struct ProgramRun {
    int status = -1; // the exit status; -1 when a signal ended the program
    std::string out, err;
};

// Runs a shell command; its standard output and exit status.
inline ProgramRun runShellCommand(const std::string& command)
{
    ProgramRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, n);
    const int wstatus = ::pclose(pipe);
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return run;
}

// The shell words that start a window manager (openbox) on $DISPLAY in the background, its
// process id in $wm, and go on only once it has taken the screen over: openbox runs its start-up
// command after that, which leaves a mark in folder. A window mapped later is framed from the
// start; one a late window manager took over while a test used it moves under the test's hands.
// Prints a FAIL line when it is not up within a minute.
inline std::string windowManagerStarted(const std::string& folder)
{
    const std::string ready = folder + "/.window-manager-up";
    // Its pid and what it says are kept in the folder, so that a test can tell when the window
    // manager has gone from under it (windowManagerGone).
    return "rm -f '" + ready + "'; openbox --sm-disable --startup \"touch '" + ready + "'\" >'" + folder +
           "/.window-manager.log' 2>&1 & wm=$!; echo $wm >'" + folder + "/.window-manager.pid'; i=0; while [ ! -e '" +
           ready + "' ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done; [ -e '" + ready +
           "' ] || echo 'FAIL: the window manager came up'; ";
}

// "" while the window manager windowManagerStarted started for folder still runs, else a note
// saying it has gone and what it said: stacking checks mean nothing without it, and a failure
// should say so rather than blame the program.
inline std::string windowManagerGone(const std::string& folder)
{
    const std::string pid = awTest::readFile(folder + "/.window-manager.pid");
    const int number = std::atoi(pid.c_str());
    if (number <= 0)
        return "";
    if (awTest::processRunning(number, "openbox"))
        return "";
    return "; the window manager (openbox, pid " + std::to_string(number) + ") has gone; it said: " +
           awTest::readFile(folder + "/.window-manager.log");
}

// The shell words that start the program with args, its standard error going to FOLDER/.stderr.
// With display given (":N") the program runs on that X display instead. program: another path of
// the program (a link of it beside resources of the test's own).
inline std::string velloquineCommand(const std::string& folder, const std::string& args, const std::string& display = "",
                                     const std::string& program = VQ_VELLOQUINE)
{
    const std::string where = display.empty() ? "-u DISPLAY" : "DISPLAY='" + display + "'";
    return "env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + where + " XDG_DATA_HOME='" + folder + "/.data' XDG_CACHE_HOME='" +
           folder + "/.cache' XDG_RUNTIME_DIR='" + folder + "/.run' '" + program + "' " + args + " 2>'" + folder +
           "/.stderr'";
}

// Runs command (the shell words of velloquineCommand and any around them) in folder and
// collects what the program said.
inline ProgramRun runInProgramFolder(const std::string& folder, const std::string& command)
{
    // A private runtime folder, so that Qt has nothing to warn about on standard error.
    ProgramRun run = runShellCommand("cd '" + folder + "' && mkdir -p -m 700 .run && " + command);
    run.err = awTest::readFile(folder + "/.stderr");
    return run;
}

inline ProgramRun runVelloquine(const std::string& folder, const std::string& args, const std::string& prefix = "")
{
    return runInProgramFolder(folder, prefix + " " + velloquineCommand(folder, args));
}
