float4 notmain(float4 col : COLOR0) : COLOR0 {
  return col;
}
