float4 main(float4 pos : POSITION) : POSITION {
  return undefined_thing * pos;
}
