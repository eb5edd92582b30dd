// A Scala scale and its keyboard mapping read from their files, for every program that names them.
#pragma once

#include <string>

#include "files/input_files.h"
#include "scala/scala.h"

// The file whole, its size checked before it is read and its bytes read straight into room that
// grows as they come; the file joins the inputs, which the run's output may not be. False with why
// set to the line that says what is wrong.
bool readScalaText(const std::string& path, std::string& text, InputFiles& inputs, std::string& why);

// The scale of path and, unless mapPath is empty, the mapping of mapPath, checked to lay the
// scale on the keys; both files join the inputs. 0, or -1 with why set.
int loadScalaFiles(const std::string& path, const std::string& mapPath, Scale& scale, KeyboardMap& map,
                   InputFiles& inputs, std::string& why);
