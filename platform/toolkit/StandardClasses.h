#pragma once

namespace toolkit {

class ObjectFactory;

// Registers the standard controls under their layout tags and the standard
// skin kinds under their skin-table tags.
void RegisterStandardClasses(ObjectFactory& factory);
void RegisterStandardControls(ObjectFactory& factory);
void RegisterStandardSkins(ObjectFactory& factory);

}  // namespace toolkit
