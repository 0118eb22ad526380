sampler2D qx_BaseTexture;
sampler2D second;
float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0 {
  float4 a = tex2D(qx_BaseTexture, uv);
  float4 b = tex2D(second, uv);
  return float4(b.rgb, a.a);
}
