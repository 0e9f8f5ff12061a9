// sdlevents.h -- for the window display's tests: SDL events of one window, made as the system
// would send them, and posted to SDL's queue. Builds on SDL2.
#ifndef VYR_TESTS_SDLEVENTS_H
#define VYR_TESTS_SDLEVENTS_H

#include <SDL.h>

inline void Push(const SDL_Event& e)
{
    SDL_Event copy = e;
    SDL_PushEvent(&copy);
}

inline SDL_Event KeyEvent(SDL_Window* w, Uint32 type, SDL_Keycode key, Uint16 mod = 0, Uint8 repeat = 0)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.key.windowID = SDL_GetWindowID(w);
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
}

inline SDL_Event WindowEvent(SDL_Window* w, Uint8 what, int data1 = 0, int data2 = 0)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(w);
    e.window.event = what;
    e.window.data1 = data1;
    e.window.data2 = data2;
    return e;
}

inline SDL_Event Motion(SDL_Window* w, int x, int y)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(w);
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

#endif
