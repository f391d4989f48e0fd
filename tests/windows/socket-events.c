/* A test aid for Wine, built into the prefix's version.dll beside completion-packets.c: it patches Qt6Core.dll's
 * import of WSAAsyncSelect so that a socket's network events that have already happened when Qt asks for them are
 * posted, as on Windows.
 *
 * The Wine fault it stands in for: Qt's event dispatcher asks for a socket's events with WSAAsyncSelect from its
 * event loop, and asks again after each message it takes. Windows posts an event that has already happened when
 * WSAAsyncSelect is called ("If a network event has already happened when the application calls WSAAsyncSelect ...
 * a message is posted as appropriate"). Wine 8.0 often does not: a connect to 127.0.0.1 refused before the call
 * (at once under Wine; Windows retries it for a moment) never posted FD_CONNECT, so the program waited out its
 * connect time-out; and a server that answered and closed the connection before the call (ser2net turning a second
 * client away) posted neither FD_READ nor FD_CLOSE, so the program waited for a reply. Here, after the real call, a
 * zero-time select tells what has happened, and the message Windows would post follows: FD_CONNECT with the
 * connect's error for a socket in exceptfds, FD_READ for one with bytes to read, FD_CLOSE (with the connection's
 * error, if any) for one whose connection ended. Windows posts these on its own; a second message of the same kind
 * is one Qt and the program take as a look that finds nothing new. Drop this aid once Wine posts them. */
#include <winsock2.h>

#include "import-patch.h"

static void PostMessageOf(SOCKET socket, HWND window, u_int message, long event, int error) {
    PostMessageW(window, message, (WPARAM)socket, WSAMAKESELECTREPLY(event, error));
}

static int OptionOf(SOCKET socket, int name) {
    int value = 0;
    int size = sizeof value;
    return getsockopt(socket, SOL_SOCKET, name, (char *)&value, &size) == 0 ? value : 0;
}

/* What a socket in the read set holds: bytes (FD_READ), or the end of its connection (FD_CLOSE). */
static void PostReadable(SOCKET socket, HWND window, u_int message, long events) {
    char next;
    const int peeked = recv(socket, &next, 1, MSG_PEEK);
    const int error = peeked < 0 ? WSAGetLastError() : 0;
    if (peeked > 0 && (events & FD_READ))
        PostMessageOf(socket, window, message, FD_READ, 0);
    else if (peeked <= 0 && error != WSAEWOULDBLOCK && (events & FD_CLOSE))
        PostMessageOf(socket, window, message, FD_CLOSE, error);
}

static int WSAAPI WSAAsyncSelectPosted(SOCKET socket, HWND window, u_int message, long events) {
    const int result = WSAAsyncSelect(socket, window, message, events);
    if (result != 0 || !(events & (FD_CONNECT | FD_READ | FD_CLOSE)) || OptionOf(socket, SO_ACCEPTCONN))
        return result;
    fd_set readable, failed;
    FD_ZERO(&readable);
    FD_ZERO(&failed);
    FD_SET(socket, &readable);
    FD_SET(socket, &failed);
    struct timeval now = {0, 0};
    if (select(0, &readable, NULL, &failed, &now) > 0) {
        if (FD_ISSET(socket, &failed) && (events & FD_CONNECT))
            PostMessageOf(socket, window, message, FD_CONNECT, OptionOf(socket, SO_ERROR));
        else if (FD_ISSET(socket, &readable))
            PostReadable(socket, window, message, events);
    }
    WSASetLastError(0);
    return result;
}

void PatchSocketEvents(void) {
    HMODULE core = GetModuleHandleW(L"Qt6Core.dll");
    if (core)
        PatchImport(core, "WS2_32.dll", "WSAAsyncSelect", (void *)WSAAsyncSelectPosted);
}
