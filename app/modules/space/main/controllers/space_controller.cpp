#include "app/modules/space/main/controllers/space_controller.h"
