// Makes every file write of this process fail for a while, as a full disk would.
#pragma once

#include <csignal>
#include <sys/resource.h>

namespace popupstest
{
// Lowers the file-size limit to 0 bytes: opening and reading work, writing a byte fails
// (with the signal that would end the process ignored). Even the superuser is held to it.
class WritesFail
{
public:
    WritesFail()
    {
        getrlimit (RLIMIT_FSIZE, &before);
        rlimit none = before;
        none.rlim_cur = 0;
        setrlimit (RLIMIT_FSIZE, &none);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    }
    ~WritesFail()
    {
        setrlimit (RLIMIT_FSIZE, &before);
        std::signal (SIGXFSZ, previousHandler);
    }
    WritesFail (const WritesFail&) = delete;
    WritesFail& operator= (const WritesFail&) = delete;

private:
    rlimit before {};
    void (*previousHandler) (int) = nullptr;
};
} // namespace popupstest
