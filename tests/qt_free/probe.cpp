// Compiled with the flags of a Qt-free library: it must build as it is and must not find
// Qt's headers once LUMESCA_PROBE_QT is defined.
#include "app/makeup_app_proto.h"

#ifdef LUMESCA_PROBE_QT
#include <QObject>
#endif
