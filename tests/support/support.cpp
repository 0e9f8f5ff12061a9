// support.cpp -- recording dialog hook, manual clock and temporary directories for tests.
#include "tests/support/support.h"
#include "vyrcore/environ/environ.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {
// Records the kind and the text, with null text kept as empty. It returns VYR_DIALOG_CONTINUE for
// every kind, so a recorded assertion or error never stops the test.
enumVyrDialogChoice RecordReport(enumVyrDialogKind kind, const char* pText, void* pUser)
{
    static_cast<RecordingHook*>(pUser)->Entries.push_back({kind, pText ? pText : ""});
    return VYR_DIALOG_CONTINUE;
}
void RecordBox(const char* pTitle, const char* pText, void* pUser)
{
    // A null title or text becomes empty, so a box with neither is stored as ": ".
    static_cast<RecordingHook*>(pUser)->Boxes.push_back(std::string(pTitle ? pTitle : "") + ": " +
                                                       (pText ? pText : ""));
}
}  // namespace

RecordingHook::RecordingHook()
{
    m_Hook.pReport = RecordReport;
    m_Hook.pMessageBox = RecordBox;
    m_Hook.pUser = this;
    // The previous hook is kept so the destructor can reinstall it. Nested hooks therefore need to
    // be destroyed in reverse order.
    m_pPrevious = VyrPlatformSetDialogHook(&m_Hook);
}

RecordingHook::~RecordingHook() { VyrPlatformSetDialogHook(m_pPrevious); }

int RecordingHook::Count(const std::string& fragment) const
{
    int n = 0;
    for (const Entry& e : Entries)
        if (e.Kind != VYR_DIALOG_ERROR && e.Text.find(fragment) != std::string::npos)
            n++;
    return n;
}

int RecordingHook::Count(enumVyrDialogKind kind, const std::string& fragment) const
{
    int n = 0;
    for (const Entry& e : Entries)
        if (e.Kind == kind && e.Text.find(fragment) != std::string::npos)
            n++;
    return n;
}

int RecordingHook::Assertions() const
{
    int n = 0;
    for (const Entry& e : Entries)
        n += e.Kind == VYR_DIALOG_ASSERTION;
    return n;
}

std::string RecordingHook::All() const
{
    std::string s;
    for (const Entry& e : Entries)
        s += std::to_string(int(e.Kind)) + ": " + e.Text + (e.Text.empty() || e.Text.back() != '\n' ? "\n" : "");
    for (const std::string& b : Boxes)
        s += "box: " + b + "\n";
    return s;
}

void RecordingHook::Clear()
{
    Entries.clear();
    Boxes.clear();
}

// The start time in milliseconds is kept in microseconds. For example, 5000 ms becomes 5,000,000
// us, so GetMicroseconds and GetMilliseconds agree.
ManualClock::ManualClock(uint32_t startMs) : m_Us(uint64_t(startMs) * 1000u)
{
    // The clock is installed process-wide, and the destructor reinstalls the previous clock.
    m_pPrevious = VyrPlatformSetClock(this);
}

ManualClock::~ManualClock() { VyrPlatformSetClock(m_pPrevious); }

TempDir::TempDir()
{
    const char* pBase = getenv("TMPDIR");
    // TMPDIR is used when it is set and not empty, and /tmp otherwise. mkdtemp replaces the XXXXXX
    // in place, which is why a writable copy of the pattern is made.
    std::string pattern = std::string(pBase && *pBase ? pBase : "/tmp") + "/vyrtest.XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    // If mkdtemp fails, m_Path stays empty; the destructor then removes nothing, and File yields
    // "/name".
    if (mkdtemp(buf.data()))
        m_Path = buf.data();
}

TempDir::~TempDir()
{
    if (!m_Path.empty()) {
        // The path is wrapped in single quotes for the shell. The command's result is ignored.
        std::string cmd = "rm -rf '" + m_Path + "'";
        if (system(cmd.c_str()) != 0) {
        }
    }
}

std::string TempDir::Write(const std::string& name, const std::string& content) const
{
    std::string path = File(name);
    std::ofstream out(path, std::ios::binary);
    out << content;
    return path;
}

TempWorkDir::TempWorkDir()
{
    char cwd[4096];
    if (getcwd(cwd, sizeof(cwd)))
        m_OldCwd = cwd;
    // If there is no directory or chdir fails, the old directory is forgotten so the destructor
    // does not change the directory.
    if (!Path().empty() && chdir(Path().c_str()) != 0)
        m_OldCwd.clear();
}

TempWorkDir::~TempWorkDir()
{
    if (!m_OldCwd.empty() && chdir(m_OldCwd.c_str()) != 0) {
    }
}

ScopedEnvironment::ScopedEnvironment(const std::vector<std::string>& lines)
{
    // The global environment is replaced outright for the life of this object, and the destructor
    // destroys it and sets the global to null.
    global_pEnvironment = new VyrEnvironment;
    global_pEnvironment->Create();
    // Each line is copied, because Insert takes a writable char pointer and the caller's strings
    // must stay untouched.
    for (std::string line : lines)
        global_pEnvironment->Insert(&line[0]);
}

ScopedEnvironment::~ScopedEnvironment()
{
    global_pEnvironment->Destroy();
    delete global_pEnvironment;
    global_pEnvironment = nullptr;
}

DebugLog::DebugLog(int level)
{
    m_Debug.DebuggingLevel = level;
    m_Debug.DebugDumpFile = tmpfile();
    // The debug center is published only after its file is open; the destructor unpublishes it
    // before closing the file.
    global_pDebugCenter = &m_Debug;
}

DebugLog::~DebugLog()
{
    global_pDebugCenter = nullptr;
    fclose(m_Debug.DebugDumpFile);
    m_Debug.DebugDumpFile = nullptr;
    m_Debug.DebuggingLevel = 0;
}

std::string DebugLog::Text()
{
    FILE* f = m_Debug.DebugDumpFile;
    fflush(f);
    // The file is kept positioned at its end, so ftell gives its full length.
    long size = ftell(f);
    std::string text(size_t(size > 0 ? size : 0), '\0');
    rewind(f);
    size_t got = fread(&text[0], 1, text.size(), f);
    text.resize(got);
    // The position returns to the end so later writes append after the text already read.
    fseek(f, 0, SEEK_END);
    return text;
}

std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

int RunBuildProgram(const std::string& program, const std::string& args)
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    // readlink does not add a terminator and returns -1 on failure. In that case the path is
    // empty, the folder is empty, and the program is looked up relative to the current directory.
    self[n > 0 ? n : 0] = 0;
    // The folder keeps its trailing slash. For example, "/build/bin/tests" gives "/build/bin/".
    const std::string folder(self, strrchr(self, '/') ? size_t(strrchr(self, '/') - self + 1) : 0);
    const int status = system(("'" + folder + program + "' " + args + " >/dev/null 2>&1").c_str());
    // A program that did not exit normally, for example one killed by a signal, gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
