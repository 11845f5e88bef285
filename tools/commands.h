#pragma once
// The subcommands of the emfilter tool. Each takes the arguments after its name and
// returns the process exit status.

#include <string>

#include "module_api.h"

// Exit statuses shared by the subcommands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitErrors = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNotEmf = 3;
inline constexpr int kExitUnreadable = 4;

// emfilter trace: converts a file and prints one line per host call.
int run_trace(int argc, char** argv);
// emfilter info: the module's VwGetInfo answers and its entry table.
int run_info(int argc, char** argv);
// emfilter images: the embedded images of a file.
int run_images(int argc, char** argv);
// emfilter svg: EMF pictures as SVG documents.
int run_svg(int argc, char** argv);
// emfilter png: EMF pictures as PNG images.
int run_png(int argc, char** argv);
// emfilter pdf: EMF pictures as PDF documents.
int run_pdf(int argc, char** argv);
// emfilter convert: EMF pictures as the output's extension or --format says.
int run_convert(int argc, char** argv);

// The module to load: the explicit path when given, else EMFILTER_MODULE, else
// libemfilter.so beside the tool, else in the library folder of an installed tool.
// Sets error and returns "" when none exists.
std::string find_module(const std::string& explicit_path, std::string& error);

// Finds the module as find_module does and loads it with every name resolved into out;
// returns its path, or "" with the reason on stderr when it cannot.
std::string load_filter_module(const std::string& explicit_path, emfhost::LoadedModule& out);

// The tool's parts (parts.h), found beside the tool or in the library folder of an installed
// tool and loaded on first use. find_parts is false with the reason when a file is missing;
// load_draw_part loads the drawing part now, for the PNG and PDF commands, which always need
// it: false with the reason when it cannot be loaded or belongs to another build.
bool find_parts(std::string& error);
bool load_draw_part(std::string& error);
