// Symbols that older interpreters do not export are referenced weakly, so
// that every CPython 3 from 3.6 on can still load the module and reach the
// version check at import, which refuses it with a clear message instead of
// an unresolved symbol. Every file of the module that talks to Python
// includes this.
#pragma once

// Exported from 3.7 on.
#pragma weak PyThread_tss_create
#pragma weak PyThread_tss_get
#pragma weak PyThread_tss_set
// From 3.8 on.
#pragma weak PyIndex_Check
#pragma weak PyInterpreterState_GetDict
// From 3.9 on.
#pragma weak PyCMethod_New
#pragma weak PyFrame_GetBack
#pragma weak PyFrame_GetCode
#pragma weak PyInterpreterState_Get
#pragma weak PyObject_VectorcallMethod
// From 3.13 on.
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
