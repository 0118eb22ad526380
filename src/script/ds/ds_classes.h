// The six kinds of data structure, declared for headers that only pass them by pointer.
#pragma once

class CDS_Stack;
class CDS_Queue;
class CDS_List;
class CDS_Map;
class CDS_Priority;
class CDS_Grid;
