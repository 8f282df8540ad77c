/* The Wintab tablet interface (wintab32.dll) as far as Qt's Windows platform plugin uses it, written
   from the interface's published description: Debian's Qt sources leave this header out, and the
   plugin resolves the functions at run time, so only the types and constants are needed here. */
#pragma once

#include <windows.h>

#ifndef API
/* An API macro that already exists is kept. WINAPI means __stdcall on 32-bit x86, so function
   pointers into the tablet library must be declared with it or the stack goes out of balance. */
#define API WINAPI
#endif

/* A handle is as wide as a pointer, so a packet that carries PK_CONTEXT differs in size between
   32-bit and 64-bit builds. */
DECLARE_HANDLE(HCTX);
typedef DWORD WTPKT;
/* Fixed point with 16 bits on each side: the high word is the whole part, the low word the
   fraction, so 0x00018000 stands for 1.5. */
typedef DWORD FIX32;

/* Messages, from WT_DEFBASE on. */
#define WT_DEFBASE 0x7FF0
/* The last offset of the message range: WT_MAX comes to 0x7FF0 + 0xF = 0x7FFF, directly below
   WM_APP (0x8000). */
#define WT_MAXOFFSET 0xF
#define WT_PACKET (WT_DEFBASE + 0)
#define WT_CTXOPEN (WT_DEFBASE + 1)
#define WT_CTXCLOSE (WT_DEFBASE + 2)
#define WT_CTXUPDATE (WT_DEFBASE + 3)
#define WT_CTXOVERLAP (WT_DEFBASE + 4)
#define WT_PROXIMITY (WT_DEFBASE + 5)
#define WT_INFOCHANGE (WT_DEFBASE + 6)
#define WT_CSRCHANGE (WT_DEFBASE + 7)
#define WT_MAX (WT_DEFBASE + WT_MAXOFFSET)

/* Packet data items. */
#define PK_CONTEXT 0x0001
/* Each item has a bit of its own, so items combine with OR: PK_X | PK_Y is 0x0180. pktdef.h tests
   these names in #if, where an enumerator would count as 0 and silently drop its field, so they
   must stay macros. */
#define PK_STATUS 0x0002
#define PK_TIME 0x0004
#define PK_CHANGED 0x0008
#define PK_SERIAL_NUMBER 0x0010
#define PK_CURSOR 0x0020
#define PK_BUTTONS 0x0040
#define PK_X 0x0080
#define PK_Y 0x0100
#define PK_Z 0x0200
#define PK_NORMAL_PRESSURE 0x0400
#define PK_TANGENT_PRESSURE 0x0800
#define PK_ORIENTATION 0x1000
#define PK_ROTATION 0x2000

typedef struct tagAXIS {
    LONG axMin;
    LONG axMax;
    UINT axUnits;
    FIX32 axResolution;
} AXIS, *PAXIS, *NPAXIS, *LPAXIS;

/* PACKET holds this by value, so its three ints add 12 bytes to a packet that asks for
   PK_ORIENTATION. */
typedef struct tagORIENTATION {
    int orAzimuth;
    int orAltitude;
    int orTwist;
} ORIENTATION, *PORIENTATION, *NPORIENTATION, *LPORIENTATION;

typedef struct tagROTATION {
    int roPitch;
    int roRoll;
    int roYaw;
} ROTATION, *PROTATION, *NPROTATION, *LPROTATION;

/* Information categories of WTInfo and their indices. */
#define WTI_INTERFACE 1
#define IFC_WINTABID 1
#define IFC_SPECVERSION 2
#define IFC_IMPLVERSION 3
#define IFC_NDEVICES 4
#define IFC_NCURSORS 5
#define IFC_NCONTEXTS 6
#define IFC_CTXOPTIONS 7
#define IFC_CTXSAVESIZE 8
#define IFC_NEXTENSIONS 9
#define IFC_NMANAGERS 10

#define WTI_STATUS 2
#define WTI_DEFCONTEXT 3
#define WTI_DEFSYSCTX 4
#define WTI_DDCTXS 400
#define WTI_DSCTXS 500

/* A base, not a single category: the device number is added to it, so the second device is asked
   for as 101. */
#define WTI_DEVICES 100
#define DVC_NAME 1
#define DVC_HARDWARE 2
#define DVC_NCSRTYPES 3
#define DVC_FIRSTCSR 4
#define DVC_PKTRATE 5
#define DVC_PKTDATA 6
#define DVC_PKTMODE 7
#define DVC_CSRDATA 8
#define DVC_XMARGIN 9
#define DVC_YMARGIN 10
#define DVC_ZMARGIN 11
#define DVC_X 12
#define DVC_Y 13
#define DVC_Z 14
#define DVC_NPRESSURE 15
#define DVC_TPRESSURE 16
#define DVC_ORIENTATION 17
#define DVC_ROTATION 18
#define DVC_PNPID 19

#define WTI_CURSORS 200
#define CSR_NAME 1
#define CSR_ACTIVE 2
#define CSR_PKTDATA 3
#define CSR_BUTTONS 4
#define CSR_BUTTONBITS 5
#define CSR_BTNNAMES 6
#define CSR_BUTTONMAP 7
#define CSR_SYSBTNMAP 8
#define CSR_NPBUTTON 9
#define CSR_NPBTNMARKS 10
#define CSR_NPRESPONSE 11
#define CSR_TPBUTTON 12
#define CSR_TPBTNMARKS 13
#define CSR_TPRESPONSE 14
#define CSR_PHYSID 15
#define CSR_MODE 16
#define CSR_MINPKTDATA 17
#define CSR_MINBUTTONS 18
#define CSR_CAPABILITIES 19
#define CSR_TYPE 20

#define WTI_EXTENSIONS 300

/* Context options. */
#define CXO_SYSTEM 0x0001
#define CXO_PEN 0x0002
#define CXO_MESSAGES 0x0004
#define CXO_CSRMESSAGES 0x0008
#define CXO_MGNINSIDE 0x4000
#define CXO_MARGIN 0x8000

#define LCNAMELEN 40

/* Shared with the tablet library as raw memory, so the order, widths and default packing of the
   fields must stay. The name takes 40 * 2 = 80 bytes and the 33 four-byte fields 132, together
   212. */
typedef struct tagLOGCONTEXTW {
    WCHAR lcName[LCNAMELEN];
    UINT lcOptions;
    UINT lcStatus;
    UINT lcLocks;
    UINT lcMsgBase;
    UINT lcDevice;
    UINT lcPktRate;
    WTPKT lcPktData;
    WTPKT lcPktMode;
    WTPKT lcMoveMask;
    DWORD lcBtnDnMask;
    DWORD lcBtnUpMask;
    LONG lcInOrgX;
    LONG lcInOrgY;
    LONG lcInOrgZ;
    LONG lcInExtX;
    LONG lcInExtY;
    LONG lcInExtZ;
    LONG lcOutOrgX;
    LONG lcOutOrgY;
    LONG lcOutOrgZ;
    LONG lcOutExtX;
    LONG lcOutExtY;
    LONG lcOutExtZ;
    FIX32 lcSensX;
    FIX32 lcSensY;
    FIX32 lcSensZ;
    BOOL lcSysMode;
    int lcSysOrgX;
    int lcSysOrgY;
    int lcSysExtX;
    int lcSysExtY;
    FIX32 lcSysSensX;
    FIX32 lcSysSensY;
} LOGCONTEXTW, *PLOGCONTEXTW, *NPLOGCONTEXTW, *LPLOGCONTEXTW;

/* Qt builds with UNICODE: the wide functions (WTOpenW, WTInfoW, WTGetW) take the wide context. */
typedef LOGCONTEXTW LOGCONTEXT;
typedef PLOGCONTEXTW PLOGCONTEXT;
typedef NPLOGCONTEXTW NPLOGCONTEXT;
typedef LPLOGCONTEXTW LPLOGCONTEXT;
