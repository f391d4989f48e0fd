/* A test aid for Wine, built as the prefix's version.dll (loaded through the DLL override version=n,b; its exports
 * go on to kernelbase, where Wine and Windows keep the version functions): it patches Qt6SerialPort.dll's imports of
 * CreateIoCompletionPort, WaitCommEvent and CloseHandle so that a serial event wait ends in a completion packet, as on
 * Windows.
 *
 * The Wine fault it stands in for: Qt Serial Port binds the port's handle to an I/O completion port and calls
 * WaitCommEvent with an OVERLAPPED whose event is null, then learns that the wait ended only from the packet
 * Windows posts to that port. Wine 8.0 waits synchronously when the event is null (Qt's open hangs) and never posts
 * the packet (Qt never starts its read). Here the wait gets an event of its own; when the event fires, the packet
 * Windows would post goes to the port with the OVERLAPPED's own status and byte count, and the OVERLAPPED is given
 * back as Qt left it. The packet is posted by a thread of the aid, which must be done with the OVERLAPPED before
 * Qt may free it: on Windows a wait cancelled by closing the port is completed by the time CloseHandle returns, and
 * Qt frees the port's OVERLAPPEDs soon after, so closing the port here also waits for that thread (Wine ends the
 * wait when the port is closed, not when CancelIo is called). Drop this aid once Wine posts
 * completion packets for serial event waits. */
#include <windows.h>

#include "import-patch.h"

#include <string.h>
#include <winternl.h>

NTSTATUS NTAPI NtSetIoCompletion(HANDLE port, ULONG_PTR key, PVOID overlapped, NTSTATUS status, ULONG_PTR bytes);

/* Which completion port, and under which key, each file handle was bound to, and the thread that posts the packet
 * of its last event wait. */
struct Binding {
    HANDLE file;
    HANDLE port;
    ULONG_PTR key;
    HANDLE poster;
};
enum { MaxBindings = 64 };
static struct Binding bindings[MaxBindings];
static CRITICAL_SECTION bindingsLock;

static void RememberBinding(HANDLE file, HANDLE port, ULONG_PTR key) {
    EnterCriticalSection(&bindingsLock);
    struct Binding *slot = NULL;
    for (int i = 0; i < MaxBindings && !slot; ++i)
        if (bindings[i].file == file || bindings[i].file == NULL)
            slot = &bindings[i];
    if (slot) {
        if (slot->poster)
            CloseHandle(slot->poster);
        *slot = (struct Binding){file, port, key, NULL};
    }
    LeaveCriticalSection(&bindingsLock);
}

static BOOL FindBinding(HANDLE file, struct Binding *found) {
    EnterCriticalSection(&bindingsLock);
    BOOL known = FALSE;
    for (int i = 0; i < MaxBindings && !known; ++i)
        if (bindings[i].file == file) {
            *found = bindings[i];
            known = TRUE;
        }
    LeaveCriticalSection(&bindingsLock);
    return known;
}

/* Keeps the thread posting the packet of FILE's event wait, in place of the one before, which is done: Qt starts a
 * wait only once the last one's packet came. */
static void RememberPoster(HANDLE file, HANDLE poster) {
    EnterCriticalSection(&bindingsLock);
    for (int i = 0; i < MaxBindings; ++i)
        if (bindings[i].file == file) {
            if (bindings[i].poster)
                CloseHandle(bindings[i].poster);
            bindings[i].poster = poster;
            poster = NULL;
        }
    LeaveCriticalSection(&bindingsLock);
    if (poster)
        CloseHandle(poster);
}

static HANDLE WINAPI CreateIoCompletionPortRemembered(HANDLE file, HANDLE port, ULONG_PTR key, DWORD threads) {
    HANDLE result = CreateIoCompletionPort(file, port, key, threads);
    if (result && file != INVALID_HANDLE_VALUE)
        RememberBinding(file, result, key);
    return result;
}

/* One event wait in flight: the packet to post once its event fires. */
struct PendingWait {
    struct Binding binding;
    OVERLAPPED *overlapped;
    HANDLE event;
};

static void PostPacket(struct PendingWait *wait) {
    OVERLAPPED *overlapped = wait->overlapped;
    overlapped->hEvent = NULL;
    NtSetIoCompletion(wait->binding.port, wait->binding.key, overlapped, (NTSTATUS)overlapped->Internal,
                      overlapped->InternalHigh);
    CloseHandle(wait->event);
    HeapFree(GetProcessHeap(), 0, wait);
}

static DWORD WINAPI PostPacketWhenDone(void *context) {
    struct PendingWait *wait = context;
    WaitForSingleObject(wait->event, INFINITE);
    PostPacket(wait);
    return 0;
}

static BOOL WINAPI WaitCommEventPosted(HANDLE file, DWORD *events, OVERLAPPED *overlapped) {
    struct Binding binding;
    if (!overlapped || overlapped->hEvent || !FindBinding(file, &binding))
        return WaitCommEvent(file, events, overlapped);

    struct PendingWait *wait = HeapAlloc(GetProcessHeap(), 0, sizeof *wait);
    *wait = (struct PendingWait){binding, overlapped, CreateEventW(NULL, TRUE, FALSE, NULL)};
    overlapped->hEvent = wait->event;
    const BOOL done = WaitCommEvent(file, events, overlapped);
    const DWORD error = GetLastError();
    if (done) {
        PostPacket(wait);
    } else if (error == ERROR_IO_PENDING) {
        RememberPoster(file, CreateThread(NULL, 0, PostPacketWhenDone, wait, 0, NULL));
    } else {
        overlapped->hEvent = NULL;
        CloseHandle(wait->event);
        HeapFree(GetProcessHeap(), 0, wait);
    }
    SetLastError(error);
    return done;
}

/* How long closing a port waits for its last wait's packet to be posted: Wine ends the wait at once. */
enum { PosterLimitMs = 5000 };

static BOOL WINAPI CloseHandlePosted(HANDLE handle) {
    struct Binding binding;
    const BOOL known = FindBinding(handle, &binding);
    const BOOL closed = CloseHandle(handle);
    const DWORD error = GetLastError();
    if (known && binding.poster)
        WaitForSingleObject(binding.poster, PosterLimitMs);
    SetLastError(error);
    return closed;
}

void PatchImport(HMODULE module, const char *library, const char *name, void *replacement) {
    BYTE *base = (BYTE *)module;
    const IMAGE_NT_HEADERS *headers = (const IMAGE_NT_HEADERS *)(base + ((IMAGE_DOS_HEADER *)base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY directory = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (IMAGE_IMPORT_DESCRIPTOR *import = (IMAGE_IMPORT_DESCRIPTOR *)(base + directory.VirtualAddress); import->Name;
         ++import) {
        if (_stricmp((const char *)(base + import->Name), library) != 0)
            continue;
        IMAGE_THUNK_DATA *names = (IMAGE_THUNK_DATA *)(base + import->OriginalFirstThunk);
        IMAGE_THUNK_DATA *addresses = (IMAGE_THUNK_DATA *)(base + import->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++addresses) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const IMAGE_IMPORT_BY_NAME *byName = (const IMAGE_IMPORT_BY_NAME *)(base + names->u1.AddressOfData);
            if (strcmp((const char *)byName->Name, name) != 0)
                continue;
            DWORD protection;
            VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, PAGE_READWRITE, &protection);
            addresses->u1.Function = (ULONG_PTR)replacement;
            VirtualProtect(&addresses->u1.Function, sizeof addresses->u1.Function, protection, &protection);
        }
    }
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void *reserved) {
    (void)instance;
    (void)reserved;
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    InitializeCriticalSection(&bindingsLock);
    /* The programs import Qt6SerialPort.dll, so it is mapped, its imports bound, before any DLL starts. */
    HMODULE serialPort = GetModuleHandleW(L"Qt6SerialPort.dll");
    if (serialPort) {
        PatchImport(serialPort, "KERNEL32.dll", "CreateIoCompletionPort", (void *)CreateIoCompletionPortRemembered);
        PatchImport(serialPort, "KERNEL32.dll", "WaitCommEvent", (void *)WaitCommEventPosted);
        PatchImport(serialPort, "KERNEL32.dll", "CloseHandle", (void *)CloseHandlePosted);
    }
    PatchSocketEvents();
    return TRUE;
}
