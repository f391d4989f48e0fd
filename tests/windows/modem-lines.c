/* A test aid for Wine, loaded with LD_PRELOAD into wine and wineserver: a terminal that has no modem lines (a
 * pseudo-terminal) answers the modem-line ioctls as a serial cable with DTR, RTS, CTS, DSR and DCD up would.
 *
 * The Wine fault it stands in for: Wine 8.0 reads the modem lines (TIOCMGET) each time it looks for serial events,
 * and when that fails, as it does on a pseudo-terminal, it cancels the wait. Qt Serial Port learns of received
 * bytes only through that wait (WaitCommEvent with EV_RXCHAR), so under Wine it never reads. On Windows the serial
 * driver answers the wait whatever the modem lines are, and a COM port always has them. Drop this aid once Wine
 * waits for received bytes without the modem lines. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <unistd.h>

enum { CableLines = TIOCM_DTR | TIOCM_RTS | TIOCM_CTS | TIOCM_DSR | TIOCM_CAR };

static int IsModemLineRequest(unsigned long request) {
    return request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC;
}

int ioctl(int fd, unsigned long request, ...) {
    static int (*realIoctl)(int, unsigned long, void *);
    if (!realIoctl)
        realIoctl = (int (*)(int, unsigned long, void *))dlsym(RTLD_NEXT, "ioctl");

    va_list arguments;
    va_start(arguments, request);
    void *argument = va_arg(arguments, void *);
    va_end(arguments);

    const int result = realIoctl(fd, request, argument);
    if (result == 0 || !IsModemLineRequest(request) || (errno != ENOTTY && errno != EINVAL) || !isatty(fd))
        return result;
    if (request == TIOCMGET)
        *(int *)argument = CableLines;
    return 0;
}
