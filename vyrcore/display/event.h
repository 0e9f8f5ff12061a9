// event.h -- the input event record and the key codes that every input filter reads.
// A concrete display turns the system's messages into these records, in render-buffer
// coordinates, and offers each to its chain of filters; a filter answering OK consumes it.
// Builds on nothing but the fixed-width integer types.
#ifndef VYR_DISPLAY_EVENT_H
#define VYR_DISPLAY_EVENT_H

#include <stdint.h>

enum enumVyrEventType {
    VYR_EVENT_NONE = 0,
    VYR_EVENT_MOUSEMOVE = 1,   // data 1, 2: x, y
    VYR_EVENT_BUTTONDOWN = 2,  // data 1, 2: x, y; data 3: button (0 left, 1 right)
    VYR_EVENT_BUTTONUP = 3,    // data 1, 2: x, y; data 3: button (0 left, 1 right)
    VYR_EVENT_KEYDOWN = 4,     // data 1: key code
    VYR_EVENT_KEYUP = 5,       // data 1: key code
    VYR_EVENT_ACTIVATE = 6     // data 1: 1; data 2: 1 active, 0 inactive
};

// Four 32-bit signed fields: the event type and three data fields whose meaning depends on it.
struct VyrInteractionEvent {
    int32_t m_Type;
    int32_t m_Data1;
    int32_t m_Data2;
    int32_t m_Data3;
};
static_assert(sizeof(VyrInteractionEvent) == 16, "VyrInteractionEvent is four 32-bit fields");

// Key codes; 0 is no key. Digits and letters keep their character values.
enum enumVyrKeyCode {
    VYR_KEYCODE_NONE = 0,
    VYR_KEYCODE_UP = 1,
    VYR_KEYCODE_DOWN = 2,
    VYR_KEYCODE_LEFT = 3,
    VYR_KEYCODE_RIGHT = 4,
    VYR_KEYCODE_PAD7 = 5,
    VYR_KEYCODE_PAD9 = 6,
    VYR_KEYCODE_PAD1 = 7,
    VYR_KEYCODE_PAD3 = 8,
    VYR_KEYCODE_PAD5 = 9,
    VYR_KEYCODE_ESCAPE = 10,
    VYR_KEYCODE_TAB = 11,
    VYR_KEYCODE_SPACE = 12,
    VYR_KEYCODE_RETURN = 13,
    VYR_KEYCODE_INSERT = 14,
    VYR_KEYCODE_DELETE = 15,
    VYR_KEYCODE_PLUS = 16,   // numeric pad add
    VYR_KEYCODE_MINUS = 17,  // numeric pad subtract
    VYR_KEYCODE_BACKSPACE = 18,
    VYR_KEYCODE_SHIFT = 19,
    VYR_KEYCODE_CONTROL = 20,
    VYR_KEYCODE_ALT = 21,
    VYR_KEYCODE_F1 = 22,
    VYR_KEYCODE_F2 = 23,
    VYR_KEYCODE_F3 = 24,
    VYR_KEYCODE_F4 = 25,
    VYR_KEYCODE_F5 = 26,
    VYR_KEYCODE_F6 = 27,
    VYR_KEYCODE_F7 = 28,
    VYR_KEYCODE_F8 = 29,
    VYR_KEYCODE_F9 = 30,
    VYR_KEYCODE_F10 = 31,
    VYR_KEYCODE_0 = 48,
    VYR_KEYCODE_1 = 49,
    VYR_KEYCODE_2 = 50,
    VYR_KEYCODE_3 = 51,
    VYR_KEYCODE_4 = 52,
    VYR_KEYCODE_5 = 53,
    VYR_KEYCODE_6 = 54,
    VYR_KEYCODE_7 = 55,
    VYR_KEYCODE_8 = 56,
    VYR_KEYCODE_9 = 57,
    VYR_KEYCODE_A = 65,
    VYR_KEYCODE_B = 66,
    VYR_KEYCODE_C = 67,
    VYR_KEYCODE_D = 68,
    VYR_KEYCODE_E = 69,
    VYR_KEYCODE_F = 70,
    VYR_KEYCODE_G = 71,
    VYR_KEYCODE_H = 72,
    VYR_KEYCODE_I = 73,
    VYR_KEYCODE_J = 74,
    VYR_KEYCODE_K = 75,
    VYR_KEYCODE_L = 76,
    VYR_KEYCODE_M = 77,
    VYR_KEYCODE_N = 78,
    VYR_KEYCODE_O = 79,
    VYR_KEYCODE_P = 80,
    VYR_KEYCODE_Q = 81,
    VYR_KEYCODE_R = 82,
    VYR_KEYCODE_S = 83,
    VYR_KEYCODE_T = 84,
    VYR_KEYCODE_U = 85,
    VYR_KEYCODE_V = 86,
    VYR_KEYCODE_W = 87,
    VYR_KEYCODE_X = 88,
    VYR_KEYCODE_Y = 89,
    VYR_KEYCODE_Z = 90,
    VYR_KEYCODE_LAST = 92  // ends a translation table
};

#endif
