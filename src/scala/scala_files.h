// A Scala scale and its keyboard mapping read from their files, for every program that names them.
#pragma once

#include <string>

#include "scala/scala.h"

// The file whole, its size checked before it is read; false with why set to the line that says
// what is wrong.
bool readScalaText(const std::string& path, std::string& text, std::string& why);

// The scale of path and, unless mapPath is empty, the mapping of mapPath, checked to lay the
// scale on the keys. 0, or -1 with why set.
int loadScalaFiles(const std::string& path, const std::string& mapPath, Scale& scale, KeyboardMap& map, std::string& why);
