#pragma once
// The commands of zembra-render, one file each. Each takes the arguments
// after the command name and returns the process exit code.

int RunEffectCommand(int argc, char** argv);   // effect_command.cpp
int RunDecodeCommand(int argc, char** argv);   // decode_command.cpp
int RunMotionCommand(int argc, char** argv);   // motion_command.cpp
int RunShowCommand(int argc, char** argv);     // show_command.cpp
