// Symbols that only Python 3.13 exports are referenced weakly, so that an
// older interpreter can still load the module and reach the version check at
// import, which refuses it with a clear message instead of an unresolved
// symbol. Every file of the module that talks to Python includes this.
#pragma once

#pragma weak PyDict_GetItemStringRef
#pragma weak PyObject_ClearManagedDict
#pragma weak PyObject_VisitManagedDict
#pragma weak PyThreadState_GetUnchecked
#ifdef Py_GIL_DISABLED
#pragma weak PyMutex_Lock
#pragma weak PyMutex_Unlock
#pragma weak _Py_DecRefShared
#pragma weak _Py_MergeZeroLocalRefcount
#endif
