float4x4 qx_Matrices[5];
struct VSIn { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
struct VSOut { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
VSOut main(VSIn i) {
  VSOut o;
  o.pos = mul(qx_Matrices[4], float4(i.pos.xyz, 1.0));
  o.col = i.col;
  o.uv = i.uv;
  return o;
}
