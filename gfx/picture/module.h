// Finding and loading a module of the program: a shared library of its own
// (armplot-window.so, armplot-codecs.so) that the program loads only when
// it needs what the module links, so that a run that does not need it never
// loads those libraries. A module is looked for in the file that the
// environment variable names, else next to the program (the build folder),
// else in the program's library folder of the installation (relative to the
// folder of the program). It stays loaded until the program ends.
#pragma once
#include <string>

struct Module {
    void* lib = nullptr;    // the loader's handle
    void* entry = nullptr;  // the address of the entry function
    std::string path;       // the module's file
};

// Finds and opens the module and looks up its entry function; false with
// the reason in reason. what names the module in the reason
// ("Fenstermodul"), name is its file name without the system's ending for
// libraries (".so"), var the variable that may name its file instead.
bool loadmodule(Module& m, const char* name, const char* var, const char* what, const char* entry,
                std::string& reason);
// Unloads a module whose table does not fit the program; reason tells so.
void dropmodule(Module& m, const char* what, std::string& reason);
