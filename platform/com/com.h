// The component layer in one include: automation values, interfaces and class ids and OLE
// drag and drop. (COleVariant and the OLE start-up calls are the class library's,
// mfc/olevariant.h.)
#pragma once

#include "com/oleauto.h"
#include "com/unknown.h"
#include "com/dragdrop.h"
