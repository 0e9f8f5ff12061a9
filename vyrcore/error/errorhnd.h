// errorhnd.h -- the error handler: every report's way to the error log, the configuration log
// and the developer's report dialog.
#ifndef VYR_ERRORHND_H
#define VYR_ERRORHND_H

#include "vyrcore/error/report.h"

#include <stdio.h>

class VYR_EXPORT VyrErrorHandler {
public:
    VyrErrorHandler();
    ~VyrErrorHandler();

    enumOK Create();
    enumOK Destroy();
    // Logs and shows a report; non-zero when the developer asked to break into the debugger.
    int Error(enumErrorSource Source, enumErrorLevel Level, const char* pText);
    void AssertionError(const char* pFile, int Line, const char* pExpression, const char* pMessage);
    int SetDisplayEnabled(int bFlag);
    int SetLoggingEnabled(int bFlag);
    int IsDisplayEnabled() const { return m_bDisplayEnabled; }
    int IsLoggingEnabled() const { return m_bLoggingEnabled; }
    enumOK OpenErrorFile();
    enumOK OpenConfigFile();

    int GetErrorCount(enumErrorLevel Level) const { return (Level >= 0 && Level <= 4) ? m_ErrorCount[Level] : 0; }
    const char* GetErrorFilename() const { return m_pErrorFilename; }
    const char* GetConfigFilename() const { return m_pConfigFilename; }

    char m_MessageBuffer[1024];

private:
    char* m_pErrorFilename;
    char* m_pConfigFilename;
    FILE* m_pErrorFile;
    FILE* m_pConfigFile;
    int m_ErrorCount[5];
    int m_bDisplayEnabled;
    int m_DisplayNesting;
    int m_bLoggingEnabled;
    int m_LoggingNesting;
    // Set while a log is being opened: a report made meanwhile (a log directory that cannot be
    // made) stays on the standard error stream instead of opening the same log again.
    int m_bOpeningErrorFile;
    int m_bOpeningConfigFile;
};

extern VYR_EXPORT VyrErrorHandler* global_pErrorHandler;

#endif
