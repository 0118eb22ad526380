// How the run loop goes from one decoded entry's handler to the next, chosen here once. By
// default each handler ends in an indirect jump of its own to the next entry's handler address
// (computed goto), so each jump is predicted on its own. Built with QX_VM_SWITCH_DISPATCH, the
// handlers are the cases of one switch instead (for compilers without label addresses, or to
// compare the two).
//
//   VM_CASE(name)       starts the handler of VMD_<name>
//   VM_DISPATCH()       runs the handler of the entry `e`
//   VM_DISPATCH_OP(op)  runs the handler `op` for the entry `e` (a fused entry's plain handler)
//   VM_LABEL(name)      the address of a handler for the table (computed goto only)
#pragma once

#if defined(QX_VM_SWITCH_DISPATCH) || !defined(__GNUC__)
#define VM_SWITCH_DISPATCH 1
#define VM_CASE(name) \
  case VMD_##name:    \
  L_##name:
#define VM_DISPATCH()   \
  do {                  \
    dispatchOp = e->op; \
    goto dispatch;      \
  } while (0)
#define VM_DISPATCH_OP(opv) \
  do {                      \
    dispatchOp = (opv);     \
    goto dispatch;          \
  } while (0)
#else
#define VM_SWITCH_DISPATCH 0
#define VM_CASE(name) L_##name:
#define VM_DISPATCH() goto* e->handler
#define VM_DISPATCH_OP(opv) goto* labels[(opv)]
#define VM_LABEL(name) &&L_##name,
#endif
